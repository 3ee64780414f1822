/*
 * A flat icon button that turns a left-button drag into an angle, and a flat button with a
 * coloured ground. The press stores the start point; each move measures the bearing from there to
 * the pointer and hands it to the delegate, if one is set. Both points are in the button's own
 * coordinates.
 */
#include "drawing/canvas/NSRotateButton.h"

#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QMouseEvent>
#include <QPixmap>

#include <cmath>

namespace {
const QColor kOrange(232, 78, 19);

QIcon rotateIcon() {
  // The rotate glyph of the icon font, drawn in brand orange.
  return QIcon(QPixmap::fromImage(
      FontManager::icon(FontName::imageRotateHandle(), kOrange, QSizeF(20, 20))));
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
  // atan2 answers from -180 to 180, so zero and negatives move up a turn: a pointer straight above
  // the press point gives -90, hence 270, and one that has not moved gives 0, hence 360.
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
