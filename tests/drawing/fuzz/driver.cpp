// Runs the fuzz target without libFuzzer (for compilers without it): every
// file of the corpus, then a fixed number of seeded mutations of them.
//   fuzz_pasteboard_driver <corpus-dir> [runs] [seed]
//   fuzz_pasteboard_driver --write-corpus <dir>   (writes the seed inputs)

#include "drawing/SKTGraphic.h"
#include "fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <random>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

int run(const QByteArray &input) {
  return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()),
                                size_t(input.size()));
}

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
  LLVMFuzzerInitialize(&argc, &argv);
  if (argc >= 3 && QByteArray(argv[1]) == "--write-corpus")
    return writeCorpus(QString::fromLocal8Bit(argv[2]));
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus-dir> [runs] [seed]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 2000;
  const unsigned seed = argc > 3 ? unsigned(std::atoi(argv[3])) : 1u;
  QList<QByteArray> corpus;
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  for (const QFileInfo &info : dir.entryInfoList(QDir::Files)) {
    QFile file(info.absoluteFilePath());
    if (file.open(QIODevice::ReadOnly))
      corpus.append(file.readAll());
  }
  if (corpus.isEmpty()) {
    std::fprintf(stderr, "empty corpus\n");
    return 2;
  }
  for (const QByteArray &input : corpus)
    run(input);
  std::mt19937 random(seed);
  for (int i = 0; i < runs; ++i)
    run(fuzz_support::mutate(corpus[qsizetype(random() % corpus.size())], random));
  std::printf("%lld corpus inputs and %d mutations ran\n", qlonglong(corpus.size()), runs);
  return 0;
}
