#include "drawing/canvas/NSRotateButton.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
const QColor kOrange(232, 78, 19);

QIcon rotateIcon() {
  // The rotate glyph of the icon font, drawn in brand orange.
  QPixmap pm(20, 20);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font(QStringLiteral("Font Awesome 5 Free"));
  font.setWeight(QFont::Black);
  font.setPixelSize(16);
  p.setFont(font);
  p.setPen(kOrange);
  p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QString(QChar(0xf2f1))); // sync-alt
  return QIcon(pm);
}
} // namespace

NSRotateButton::NSRotateButton(QWidget *parent) : QPushButton(parent) {
  setIcon(rotateIcon());
  setIconSize(QSize(20, 20));
  setFlat(true);
  setFocusPolicy(Qt::NoFocus);
  setStyleSheet(QStringLiteral("border: none; background: transparent;"));
}

float NSRotateButton::pointPairToBearingDegrees(const QPointF &a, const QPointF &b) {
  const float dx = float(b.x() - a.x());
  const float dy = float(b.y() - a.y());
  const float radians = std::atan2(dy, dx);
  const float degrees = float(double(radians) * 57.29577951308232);
  return degrees > 0 ? degrees : degrees + 360.0f;
}

void NSRotateButton::mousePressEvent(QMouseEvent *event) {
  initialPoint = event->position();
  event->accept();
}

void NSRotateButton::mouseMoveEvent(QMouseEvent *event) {
  if (!(event->buttons() & Qt::LeftButton))
    return;
  endPoint = event->position();
  if (delegate)
    delegate->rotateImageByDegree(double(pointPairToBearingDegrees(initialPoint, endPoint)));
  event->accept();
}

void NSRotateButton::mouseReleaseEvent(QMouseEvent *event) {
  event->accept();
}

ColorButton::ColorButton(const QString &title, QWidget *parent) : QPushButton(title, parent) {
  setFlat(true);
  setStyleSheet(QStringLiteral("QPushButton { border: none; background-color: rgb(232, 78, 19); "
                               "color: white; font-family: 'AvenirNext-Medium'; "
                               "font-size: 13pt; padding-top: 3px; }"));
}
