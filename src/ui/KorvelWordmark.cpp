#include "ui/KorvelWordmark.h"

#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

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
  QSvgRenderer renderer(svg);
  const QSize size = renderer.defaultSize();
  QPixmap pm(size * dpr);
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p);
  }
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
