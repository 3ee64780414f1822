#include "output/image/ImagePrinter.h"

#include "output/image/ImagePrinterBackend.h"
#include "platform/PluginModules.h"

#include <QCoreApplication>
#include <QDebug>

namespace ImagePrinter {

namespace {

constexpr char kFileName[] = "korvel_print.so";

// Loaded on the first print and kept; a failed load is tried again on the
// next print.
ImagePrinterBackend *backend(QString *error) {
  static ImagePrinterBackend *loaded = nullptr;
  if (loaded)
    return loaded;
  loaded = platform::loadModuleInterface<ImagePrinterBackend>(
      QLatin1String(kFileName), "KORVEL_PRINT_MODULE", QStringLiteral(KORVEL_PRINT_BUILD_PATH),
      QCoreApplication::translate("ImagePrinter", "the print module"), error);
  return loaded;
}

} // namespace

QString print(const QImage &image, QWidget *parent) {
  QString error;
  ImagePrinterBackend *printer = backend(&error);
  if (!printer) {
    qWarning().noquote() << error;
    return error;
  }
  printer->print(image, parent);
  return {};
}

} // namespace ImagePrinter
