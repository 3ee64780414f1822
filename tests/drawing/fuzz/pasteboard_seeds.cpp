// The pasteboard target's seed writer for the replay main
// (`fuzz_pasteboard_replay --write-corpus <dir>`): one graphic of each class.

#include "drawing/SKTGraphic.h"

#include <QDir>
#include <QFile>

extern "C" int KorvelFuzzWriteCorpus(const char *dirName) {
  const QString dir = QString::fromLocal8Bit(dirName);
  QDir().mkpath(dir);
  for (const QString &name : SKTGraphic::graphicClassNames()) {
    SKTGraphicPtr g = SKTGraphic::createWithStyle(name, Qt::blue, Qt::red, Qt::green, std::nullopt);
    g->setBounds(QRectF(10, 20, 120, 80));
    QFile file(dir + QLatin1Char('/') + name + QStringLiteral(".cbor"));
    if (!file.open(QIODevice::WriteOnly))
      return 1;
    file.write(SKTGraphic::pasteboardDataWithGraphics({g}));
  }
  return 0;
}
