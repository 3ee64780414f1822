/*
 * Centres text vertically in line edits. Two free functions hold the arithmetic, and the methods
 * of the same names pass in their widget's own font. VerticalCenteredTextFieldCell applies the
 * result itself, as text margins on each resize, while the other two classes leave that to their
 * callers.
 */
#include "ui/TextFields.h"

#include <QFontMetricsF>

#include <cmath>

QRect adjustedFrameToVerticallyCenterText(const QRect &frame, const QFont &font) {
  const QFontMetricsF fm(font);
  const double lineHeight = fm.ascent() + fm.descent(); // Qt's descent is positive
  // floor rounds towards minus infinity, where a bare int cast would round towards zero: with a 17
  // px line, height 30 gives 6.5 -> 6 and height 10 gives -3.5 -> -4, which grows the frame by 4
  // at each end.
  const int d = int(std::floor((frame.height() - lineHeight) / 2));
  return frame.adjusted(0, d, 0, -d);
}

QRectF titleRectForBounds(const QRectF &bounds, double textHeight) {
  QRectF r = bounds;
  r.moveTop(bounds.y() + (bounds.height() - textHeight) / 2 - 0.5);
  return r;
}

VerticalCenteredTextFieldCell::VerticalCenteredTextFieldCell(QWidget *parent) : QLineEdit(parent) {}

QRect VerticalCenteredTextFieldCell::adjustedFrameToVerticallyCenterText(const QRect &frame) const {
  // The leading :: is needed: inside the class the plain name finds this one-argument member, not
  // the free function.
  return ::adjustedFrameToVerticallyCenterText(frame, font());
}

void VerticalCenteredTextFieldCell::resizeEvent(QResizeEvent *event) {
  // Editing, selection and drawing all happen in the centred line.
  const QRect inner = adjustedFrameToVerticallyCenterText(rect());
  // A field lower than its line gets a negative inset, which is cut to 0 here so the margins never
  // go below zero.
  const int top = std::max(0, inner.top());
  const int bottom = std::max(0, rect().bottom() - inner.bottom());
  setTextMargins(0, top, 0, bottom);
  QLineEdit::resizeEvent(event);
}

CustomTextField::CustomTextField(QWidget *parent) : QLineEdit(parent), basePalette_(palette()) {}

QRectF CustomTextField::titleRectForBounds(const QRectF &bounds) const {
  return ::titleRectForBounds(bounds, QFontMetricsF(font()).height());
}

QRect CustomTextField::adjustedFrameToVerticallyCenterText(const QRect &frame) const {
  return ::adjustedFrameToVerticallyCenterText(frame, font());
}

void CustomTextField::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  applyTextColour();
}

void CustomTextField::setBackgroundStyleEmphasized(bool emphasized) {
  emphasized_ = emphasized;
  applyTextColour();
}

void CustomTextField::applyTextColour() {
  // Starting from the palette copied in the constructor brings the normal colour back once either
  // flag goes off; a palette set from outside is replaced at the next flag change.
  QPalette p = basePalette_;
  if (drawsWhiteText())
    p.setColor(QPalette::Text, Qt::white);
  setPalette(p);
}

CustomSecureTextField::CustomSecureTextField(QWidget *parent) : QLineEdit(parent) {
  setEchoMode(QLineEdit::Password);
}

QRectF CustomSecureTextField::titleRectForBounds(const QRectF &bounds) const {
  return ::titleRectForBounds(bounds, QFontMetricsF(font()).height());
}

QRect CustomSecureTextField::adjustedFrameToVerticallyCenterText(const QRect &frame) const {
  return ::adjustedFrameToVerticallyCenterText(frame, font());
}
