// The pasteboard fuzz target's driver without libFuzzer (see
// support/FuzzDriver.h); --write-corpus writes one graphic of each class.

#include "drawing/SKTGraphic.h"
#include "support/FuzzDriver.h"

#include <QDir>
#include <QFile>

namespace {

int writeCorpus(const QString &dir) {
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

} // namespace

int main(int argc, char **argv) {
  return testing_support::runFuzzDriver(argc, argv, writeCorpus);
}
