// Fuzz target: the GIF reader (frames and their delays). GIFs come from the
// user's files and the gallery: every input must decode within the pixel
// bounds or be refused with a reason, without crashing.

#include "FuzzSupport.h"
#include "drawing/ImageUtilities.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz_support::startGuiApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  // A small budget keeps each run quick; the bounds are the same code.
  constexpr qint64 kBudget = 4 * 1024 * 1024;
  QString error;
  const NSImage::GifFrames frames =
      NSImage::framesDictionaryWithAnimatedGIFData(bytes, &error, kBudget);
  if (frames.images.size() != frames.durations.size())
    __builtin_trap();
  qint64 pixels = 0;
  for (const QImage &image : frames.images)
    pixels += qint64(image.width()) * image.height();
  if (pixels > kBudget)
    __builtin_trap(); // decoded past the bound
  if (!error.isEmpty() && !frames.images.isEmpty())
    __builtin_trap(); // refused, yet frames came back
  return 0;
}
