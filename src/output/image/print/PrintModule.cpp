// The print module's root object: the print dialog and the printout.
#include "output/image/ImagePrinter.h"
#include "output/image/ImagePrinterBackend.h"

#include <QObject>
#include <QPrintDialog>
#include <QPrinter>

namespace {

class PrintModule : public QObject, public ImagePrinterBackend {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID KorvelImagePrinterBackend_iid)
  Q_INTERFACES(ImagePrinterBackend)
public:
  void print(const QImage &image, QWidget *parent) override {
    // One printer for the program's life: its settings carry over to the
    // next print.
    static QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QObject::tr("Print"));
    if (dialog.exec() != QDialog::Accepted)
      return;
    ImagePrinter::printOnOnePage(image, printer);
  }
};

} // namespace

#include "PrintModule.moc"
