#include "platform/grab/ImageMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <limits>

namespace platform {

namespace {
// Below this, faulting the pages in is cheap next to everything else.
constexpr qsizetype kLargeBytes = 4 << 20;
constexpr size_t kHugePage = 2 << 20;

void freePixels(void *pixels) {
  std::free(pixels);
}
} // namespace

QImage makeLargeImage(const QSize &size, QImage::Format format) {
  if (size.isEmpty())
    return {};
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  // Rows 32-bit aligned, as QImage lays them out itself.
  const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
  const qsizetype bytes = bytesPerLine * size.height();
  if (bytes < kLargeBytes || bytesPerLine > std::numeric_limits<int>::max())
    return QImage(size, format);
  const size_t rounded = (size_t(bytes) + kHugePage - 1) / kHugePage * kHugePage;
  void *pixels = nullptr;
  if (posix_memalign(&pixels, kHugePage, rounded) != 0)
    return QImage(size, format); // QImage reports its own failure as a null image
#ifdef MADV_HUGEPAGE
  madvise(pixels, rounded, MADV_HUGEPAGE);
#endif
  QImage image(static_cast<uchar *>(pixels), size.width(), size.height(), bytesPerLine, format,
               freePixels, pixels);
  if (image.isNull())
    std::free(pixels);
  return image;
}

} // namespace platform
