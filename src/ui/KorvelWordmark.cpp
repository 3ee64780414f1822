/*
 * Reads the SVG logo from the resources, swaps its text colour and shows the result as the label's
 * pixmap. Construction and palette changes both go through redraw(), which passes the current
 * palette colour and pixel ratio to render().
 */
#include "ui/KorvelWordmark.h"

#include "ui/SvgImage.h"

#include <QEvent>
#include <QFile>
#include <QPixmap>

namespace {
// The name's colour in the logo file, drawn for a light background.
const QByteArray kFileTextColour = "#3a3a3c";
} // namespace

KorvelWordmark::KorvelWordmark(QWidget *parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  redraw();
}

QPixmap KorvelWordmark::render(const QColor &text, qreal dpr) {
  QFile file(QStringLiteral(":/images/korvel_logo.svg"));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QByteArray svg = file.readAll();
  svg.replace(kFileTextColour, text.name(QColor::HexRgb).toLatin1());
  const QSize size = SvgImage::size(svg);
  if (size.isEmpty())
    return {};
  // At a ratio of 2 a 160 x 48 logo becomes 320 x 96 pixels, which the ratio set below shows at
  // 160 x 48 again.
  QPixmap pm = QPixmap::fromImage(SvgImage::render(svg, size * dpr));
  pm.setDevicePixelRatio(dpr);
  return pm;
}

void KorvelWordmark::changeEvent(QEvent *event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::PaletteChange)
    redraw();
}

void KorvelWordmark::redraw() {
  setPixmap(render(palette().color(QPalette::WindowText), devicePixelRatioF()));
}
