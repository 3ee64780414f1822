// Runs a fuzz target without libFuzzer, as an ordinary test: every file of
// the seed corpus, then a fixed number of seeded mutations of them, so CI
// replays what the fuzzers found on any compiler.
//   <target>_replay <corpus-dir> [mutations] [seed]
//   <target>_replay --write-corpus <dir>   (writes the seed inputs, when the
//                                          target has a seed writer)
// (KORVEL_FUZZ_LAST_INPUT=<file> keeps the input that was running last.)

#include "FuzzSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// A target that can make its seed corpus from scratch defines this.
extern "C" int KorvelFuzzWriteCorpus(const char *dir) __attribute__((weak));

namespace {

// KORVEL_FUZZ_LAST_INPUT names a file that holds each input while it runs:
// after a crash it is the input that caused it.
void run(const QByteArray &input) {
  static const QString last = qEnvironmentVariable("KORVEL_FUZZ_LAST_INPUT");
  if (!last.isEmpty()) {
    QFile file(last);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      file.write(input);
      file.close();
    }
  }
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()),
                         size_t(input.size()));
}

} // namespace

int main(int argc, char **argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  if (argc >= 3 && QByteArray(argv[1]) == "--write-corpus") {
    if (KorvelFuzzWriteCorpus)
      return KorvelFuzzWriteCorpus(argv[2]);
    std::fprintf(stderr, "%s has no seed writer\n", argv[0]);
    return 2;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus-dir> [mutations] [seed]\n", argv[0]);
    return 2;
  }
  const int mutations = argc > 2 ? std::atoi(argv[2]) : 500;
  const unsigned seed = argc > 3 ? unsigned(std::atoi(argv[3])) : 1u;
  QList<QByteArray> corpus;
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  for (const QFileInfo &info : dir.entryInfoList(QDir::Files, QDir::Name)) {
    QFile file(info.absoluteFilePath());
    if (file.open(QIODevice::ReadOnly))
      corpus.append(file.readAll());
  }
  if (corpus.isEmpty()) {
    std::fprintf(stderr, "empty corpus: %s\n", argv[1]);
    return 2;
  }
  for (const QByteArray &input : corpus)
    run(input);
  std::mt19937 random(seed);
  for (int i = 0; i < mutations; ++i)
    run(fuzz_support::mutate(corpus[qsizetype(random() % corpus.size())], random));
  std::printf("%lld corpus inputs and %d mutations ran\n", qlonglong(corpus.size()), mutations);
  return 0;
}
