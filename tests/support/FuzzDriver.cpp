/*
 * Replays a corpus through the linked fuzz target, then feeds it mutated copies drawn from one
 * seeded generator. The target is set up first, then the arguments are read and the files are
 * loaded before the first input runs. With the same build, the same corpus, run count and seed
 * give the same inputs; a bad call or an empty corpus returns 2.
 */
#include "support/FuzzDriver.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace testing_support {

namespace {

int run(const QByteArray &input) {
  return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()),
                                size_t(input.size()));
}

QByteArray mutate(QByteArray input, std::mt19937 &random) {
  std::uniform_int_distribution<int> kind(0, 4), byte(0, 255);
  const int steps = 1 + int(random() % 4);
  for (int i = 0; i < steps; ++i) {
    // Drawn afresh for each step, since the last one may have changed the length; an empty input
    // gets 0 and skips the modulo by zero.
    const qsizetype at = input.isEmpty() ? 0 : qsizetype(random() % input.size());
    switch (kind(random)) {
    case 0:
      if (!input.isEmpty())
        input[at] = char(byte(random));
      break;
    case 1:
      input.insert(at, char(byte(random)));
      break;
    case 2:
      // QByteArray::remove() stops at the end: offset 3 of 5 bytes with a count of 8 leaves 3
      // bytes.
      if (!input.isEmpty())
        input.remove(at, 1 + qsizetype(random() % 8));
      break;
    case 3:
      input.truncate(at);
      break;
    default:
      if (!input.isEmpty())
        input[at] = char(input[at] ^ (1 << (random() % 8)));
      break;
    }
  }
  return input;
}

} // namespace

int runFuzzDriver(int argc, char **argv,
                  const std::function<int(const QString &dir)> &writeCorpus) {
  LLVMFuzzerInitialize(&argc, &argv);
  if (argc >= 3 && QByteArray(argv[1]) == "--write-corpus")
    return writeCorpus ? writeCorpus(QString::fromLocal8Bit(argv[2])) : 2;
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
  // Each mutation starts from a loaded file, not from the previous result, so changes don't pile
  // up over the runs.
  for (int i = 0; i < runs; ++i)
    run(mutate(corpus[qsizetype(random() % corpus.size())], random));
  std::printf("%lld corpus inputs and %d mutations ran\n", qlonglong(corpus.size()), runs);
  return 0;
}

} // namespace testing_support
