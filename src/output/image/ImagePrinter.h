#pragma once

#include <QImage>
#include <QString>

class QPrinter;
class QWidget;

// Prints the flattened capture on one page, scaled to fit the page (never
// enlarged past its size at the printer's resolution), centred.
namespace ImagePrinter {

// Draws the image on the printer as one page; false when nothing could be
// printed (no image, the printer could not start). Built into the print
// module (image/print), not into this library.
bool printOnOnePage(const QImage &image, QPrinter &printer);

// The print dialog, then the printout; the shared printer settings are kept
// for the next print. The print module, and Qt Print Support with it, is
// loaded on the first print: beside the executable, under ../lib/korvel,
// where the build put it, or only at $KORVEL_PRINT_MODULE when set. Gives
// why nothing could be printed when the module cannot be loaded (it is
// tried again on the next print); an empty text otherwise.
QString print(const QImage &image, QWidget *parent);

} // namespace ImagePrinter
