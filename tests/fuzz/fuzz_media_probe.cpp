// Fuzz target: the media engine's probe and frame reader. Any file the user
// opens or drops may be a movie: every input must be probed and read, or
// refused, without crashing, hanging or asking for unbounded memory.

#include "platform/media/MediaEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdint>

namespace {
QString g_path;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  static QCoreApplication *app = new QCoreApplication(*argc, *argv);
  (void)app;
  g_path = QDir::tempPath() +
           QStringLiteral("/korvel-fuzz-media-%1.bin").arg(QCoreApplication::applicationPid());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  {
    QFile file(g_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
  }
  using platform::media::MediaEngine;
  const auto info = MediaEngine::probe(g_path);
  if (!info)
    return 0;
  auto frames = MediaEngine::openFrames(g_path);
  if (!frames)
    return 0;
  const double duration = frames.value()->info().duration;
  for (const double at : {0.0, std::isfinite(duration) ? duration / 2 : 0.0, 0.0}) {
    const auto image = frames.value()->frameAt(at);
    if (image && image.value().isNull())
      __builtin_trap(); // a success always carries a picture
  }
  return 0;
}
