#pragma once

#include <QImage>
#include <QtPlugin>

class QWidget;

// What the print module (image/print, the only part linking Qt Print
// Support) does for ImagePrinter::print.
class ImagePrinterBackend {
public:
  virtual ~ImagePrinterBackend() = default;
  // The print dialog, then the printout of `image` on one page.
  virtual void print(const QImage &image, QWidget *parent) = 0;
};

#define KorvelImagePrinterBackend_iid "org.korvel.Korvel.ImagePrinterBackend/1"
Q_DECLARE_INTERFACE(ImagePrinterBackend, KorvelImagePrinterBackend_iid)
