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

// `top`'s rows with `below`'s rows under them (the same width and format;
// otherwise a null image). When `top` was made by makeLargeImage and its
// block has room for the rows under it (the reserve's blocks have room for
// an image-info strip under a screen), they are written there and the
// result shares `top`'s memory: `top` stays as it was, and the result's
// pixels are read-only (a change to them copies the image first); `top`
// itself must not be changed in place afterwards. Else the rows of both are
// copied into a new image.
QImage withRowsBelow(const QImage &top, const QImage &below);

// The bytes held in reserve now (for diagnostics and tests).
qsizetype reservedLargeImageBytes();

} // namespace platform
