#pragma once

#include <QImage>

class QPrinter;
class QWidget;

// Prints the flattened capture on one page, scaled to fit the page (never
// enlarged past its size at the printer's resolution), centred.
namespace ImagePrinter {

// Draws the image on the printer as one page; false when nothing could be
// printed (no image, the printer could not start).
bool printOnOnePage(const QImage &image, QPrinter &printer);

// The print dialog, then the printout; the shared printer settings are kept
// for the next print.
void print(const QImage &image, QWidget *parent);

} // namespace ImagePrinter
