#pragma once

// What the fuzz targets and their replay mains share: the Qt application a
// target needs, and the byte-level edits the replay main makes of the seeds.

#include <QByteArray>
#include <QGuiApplication>

#include <random>

namespace fuzz_support {

// A QGuiApplication on the offscreen platform, made once for the process.
inline void startGuiApplication(int *argc, char ***argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication *app = new QGuiApplication(*argc, *argv);
  (void)app;
}

// A QCoreApplication, made once for the process (targets without widgets
// or pictures).
inline void startCoreApplication(int *argc, char ***argv) {
  static QCoreApplication *app = new QCoreApplication(*argc, *argv);
  (void)app;
}

// A few edits of the kinds libFuzzer starts with: changed, inserted,
// removed and repeated bytes, a cut, a flipped bit.
inline QByteArray mutate(QByteArray input, std::mt19937 &random) {
  std::uniform_int_distribution<int> kind(0, 5), byte(0, 255);
  const int steps = 1 + int(random() % 4);
  for (int i = 0; i < steps; ++i) {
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
      if (!input.isEmpty())
        input.remove(at, 1 + qsizetype(random() % 8));
      break;
    case 3:
      input.truncate(at);
      break;
    case 4:
      if (!input.isEmpty())
        input.insert(at, input.mid(qsizetype(random() % input.size()), 1 + int(random() % 16)));
      break;
    default:
      if (!input.isEmpty())
        input[at] = char(input[at] ^ (1 << (random() % 8)));
      break;
    }
  }
  return input;
}

} // namespace fuzz_support
