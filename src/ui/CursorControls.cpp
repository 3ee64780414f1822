/*
 * A button and a label that show the pointing hand unless given a cursor of their own; the label
 * also turns orange while the pointer is over it.
 */
#include "ui/CursorControls.h"

#include "ui/BrandColors.h"

#include <QApplication>

CustomCursorButton::CustomCursorButton(QWidget *parent) : QPushButton(parent) {
  setCustomCursor(std::nullopt);
}

// Passing nullopt goes back to the pointing hand, which is how the constructor sets the default.
void CustomCursorButton::setCustomCursor(const std::optional<QCursor> &cursor) {
  cursor_ = cursor;
  setCursor(cursor ? *cursor : QCursor(Qt::PointingHandCursor));
}

CustomCursorLabel::CustomCursorLabel(QWidget *parent) : QLabel(parent) {
  setCustomCursor(std::nullopt);
  setAttribute(Qt::WA_Hover);
}

void CustomCursorLabel::setCustomCursor(const std::optional<QCursor> &cursor) {
  cursor_ = cursor;
  setCursor(cursor ? *cursor : QCursor(Qt::PointingHandCursor));
}

QColor CustomCursorLabel::textColour() const {
  return palette().color(QPalette::WindowText);
}

void CustomCursorLabel::setTextColour(const QColor &colour) {
  // Changes a copy of the label's palette, so its other colours are kept.
  QPalette p = palette();
  p.setColor(QPalette::WindowText, colour);
  setPalette(p);
}

void CustomCursorLabel::enterEvent(QEnterEvent *event) {
  setTextColour(BrandColors::orange());
  QLabel::enterEvent(event);
}

void CustomCursorLabel::leaveEvent(QEvent *event) {
  // Taken from the application's palette, not from a colour saved on entry, so it is right even if
  // the theme changed during the hover.
  setTextColour(QApplication::palette().color(QPalette::WindowText));
  QLabel::leaveEvent(event);
}
