/*
 * Scales an image to the printer's page, keeping its proportions, and prints it centred.
 */
#include "output/image/ImagePrinter.h"

#include <QPainter>
#include <QPrinter>

namespace ImagePrinter {

bool printOnOnePage(const QImage &image, QPrinter &printer) {
  if (image.isNull())
    return false;
  QPainter painter;
  if (!painter.begin(&printer))
    return false;
  const QRect page = painter.viewport();
  QSize size = image.size();
  // A 1000 x 500 image on a 4000 x 6000 page becomes 4000 x 2000, with 2000 left above and below.
  size.scale(page.size(), Qt::KeepAspectRatio);
  const QRect target(page.x() + (page.width() - size.width()) / 2,
                     page.y() + (page.height() - size.height()) / 2, size.width(), size.height());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
  return painter.end();
}

} // namespace ImagePrinter
