#pragma once

#include <QImage>
#include <QSize>

namespace platform {

// Images the size of a screen. Their pixels live in memory that the kernel
// is asked to back with huge pages, so filling a fresh 4K frame takes a few
// dozen page faults instead of thousands. Smaller images are ordinary
// QImages. The image owns its memory and frees it when the last copy goes.
QImage makeLargeImage(const QSize &size, QImage::Format format);

// Keeps `count` blocks, each large enough for an image of `size` and
// `format`, mapped and touched, for makeLargeImage to hand out; a large
// image's block comes back to them when the image goes. So the images of a
// capture land in memory that is already mapped, the first capture's as
// much as the later ones'. Calling it again replaces the earlier reserve
// (0 gives it up).
void reserveLargeImages(const QSize &size, QImage::Format format, int count);

// The bytes held in reserve now (for diagnostics and tests).
qsizetype reservedLargeImageBytes();

} // namespace platform
