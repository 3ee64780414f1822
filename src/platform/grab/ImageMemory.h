#pragma once

#include <QImage>
#include <QSize>

namespace platform {

// Images the size of a screen. Their pixels live in memory that the kernel
// is asked to back with huge pages, so filling a fresh 4K frame takes a few
// dozen page faults instead of thousands. Smaller images are ordinary
// QImages. The image owns its memory and frees it when the last copy goes.
QImage makeLargeImage(const QSize &size, QImage::Format format);

} // namespace platform
