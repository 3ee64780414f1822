#include "output/image/ImagePrinter.h"

#include "output/image/ImagePrinterBackend.h"
#include "platform/PluginModules.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMessageBox>

namespace ImagePrinter {

namespace {

constexpr char kFileName[] = "korvel_print.so";

// Loaded on the first print and kept; a failed load is tried again on the
// next print.
ImagePrinterBackend *backend(QString *error) {
  static ImagePrinterBackend *loaded = nullptr;
  if (loaded)
    return loaded;
  QObject *root = platform::loadPluginModule(
      platform::moduleSearchPaths(QLatin1String(kFileName), "KORVEL_PRINT_MODULE",
                                  QStringLiteral(KORVEL_PRINT_BUILD_PATH)),
      QCoreApplication::translate("ImagePrinter", "The print module"), error);
  loaded = qobject_cast<ImagePrinterBackend *>(root);
  if (root && !loaded && error)
    *error = QCoreApplication::translate("ImagePrinter", "%1 is not the print module.")
                 .arg(QLatin1String(kFileName));
  return loaded;
}

} // namespace

void print(const QImage &image, QWidget *parent) {
  QString error;
  if (ImagePrinterBackend *printer = backend(&error)) {
    printer->print(image, parent);
    return;
  }
  qWarning().noquote() << error;
  QMessageBox::warning(parent, QCoreApplication::translate("ImagePrinter", "Print"),
                       QCoreApplication::translate("ImagePrinter", "Cannot print: %1").arg(error));
}

} // namespace ImagePrinter
