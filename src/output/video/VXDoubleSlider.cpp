/*
 * Shows a two-knob range slider and turns mouse drags into new values. The numbers live in
 * values_, and the setters that can move a knob or change a time end in layoutAndDraw, which gets
 * positions from layoutSlider and places the child knobs and labels. That geometry has its origin
 * at the bottom left, so toWidget and toControl flip it to and from Qt's top-down coordinates. A
 * press stores the knobs hit in grab_, moves feed dragKnobs, and a release empties the grab.
 */
#include "output/video/VXDoubleSlider.h"

#include "ui/BrandColors.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace output::video {

VXCustomKnob::VXCustomKnob(QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents); // the slider takes the presses
}

void VXCustomKnob::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor orange = BrandColors::orange();
  QPen pen(orange, 1.2);
  p.setPen(pen);
  p.setBrush(orange);
  // Inset by 0.6, half of the 1.2 pen, so the outline is not cut off at the widget's edge.
  const QRectF r = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
  const double radius = height() / 2.0;
  p.drawRoundedRect(r, radius, radius);
}

VXDoubleSlider::VXDoubleSlider(QWidget *parent) : QWidget(parent) {
  firstKnob_ = new VXCustomKnob(this);
  secondKnob_ = new VXCustomKnob(this);
  firstLabel_ = new QLabel(this);
  secondLabel_ = new QLabel(this);
  setupLabels();
  // With tracking on, moves arrive without a button held too, hence the button test in
  // mouseMoveEvent.
  setMouseTracking(true);
  // Comes last because it uses both knobs and both labels without a null check.
  layoutAndDraw();
}

void VXDoubleSlider::setupLabels() {
  for (QLabel *label : {firstLabel_, secondLabel_}) {
    label->setObjectName(QStringLiteral("10"));
    label->setText(QStringLiteral("00:00"));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font(QStringLiteral("HelveticaNeue"));
    font.setPixelSize(10); // ten points as the layout's 30-point labels expect
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("background: transparent; color: black;"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(0, 2, 30, 20);
  }
}

void VXDoubleSlider::setBackgroundLineColor(const QColor &c) {
  backgroundLineColor_ = c;
  update();
}
void VXDoubleSlider::setSelectionLineColor(const QColor &c) {
  selectionLineColor_ = c;
  update();
}
void VXDoubleSlider::setTextColor(const QColor &c) {
  textColor_ = c;
  layoutAndDraw();
}
void VXDoubleSlider::setMinValue(double v) {
  values_.minValue = v;
  layoutAndDraw();
}
void VXDoubleSlider::setMaxValue(double v) {
  // The values already held are not checked again here. Set the range before the values: with a
  // maximum of 100, a second value of 150 is stored as 100.
  values_.maxValue = v;
  layoutAndDraw();
}
void VXDoubleSlider::setFirstValue(double v) {
  // Checked against the second value held now. With 10 and 20 on a 0 to 100 range, a first value
  // of 50 falls back to 0; setValues moves both without this.
  values_.assignFirst(v);
  layoutAndDraw();
}
void VXDoubleSlider::setSecondValue(double v) {
  values_.assignSecond(v);
  layoutAndDraw();
}
void VXDoubleSlider::setValues(double first, double second) {
  values_.assignPair(first, second);
  layoutAndDraw();
}

VXDoubleSliderLayout VXDoubleSlider::currentLayout() const {
  return layoutSlider(QSizeF(size()), values_, QSizeF(30, 20));
}

QRect VXDoubleSlider::toWidget(const QRectF &r) const {
  // In a control 40 high, a knob at y 24 and 16 high gets the top 40 - 24 - 16 = 0.
  return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height()).toRect();
}

QPointF VXDoubleSlider::toControl(const QPointF &p) const {
  return QPointF(p.x(), height() - p.y());
}

void VXDoubleSlider::layoutAndDraw() {
  const VXDoubleSliderLayout l = currentLayout();
  firstKnob_->setGeometry(toWidget(l.firstKnob));
  secondKnob_->setGeometry(toWidget(l.secondKnob));
  firstLabel_->setGeometry(toWidget(QRectF(l.firstLabel, l.labelSize)));
  secondLabel_->setGeometry(toWidget(QRectF(l.secondLabel, l.labelSize)));
  firstLabel_->setText(sliderTimeText(values_.firstValue));
  secondLabel_->setText(sliderTimeText(values_.secondValue));
  // Labels are raised after the knobs, so they stay on top where they overlap.
  firstKnob_->raise();
  secondKnob_->raise();
  firstLabel_->raise();
  secondLabel_->raise();
  update();
}

void VXDoubleSlider::paintEvent(QPaintEvent *) {
  const VXDoubleSliderLayout l = currentLayout();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double y = height() - l.lineY;
  QPen pen(backgroundLineColor_, 3, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  p.drawLine(QPointF(l.trackFrom, y), QPointF(l.trackTo, y));
  // The selected stretch is drawn second so that it covers the background line.
  pen.setColor(selectionLineColor_);
  p.setPen(pen);
  p.drawLine(QPointF(l.selectionFrom, y), QPointF(l.selectionTo, y));
}

void VXDoubleSlider::resizeEvent(QResizeEvent *) {
  layoutAndDraw();
}

void VXDoubleSlider::mousePressEvent(QMouseEvent *event) {
  grab_ = knobsAtPoint(currentLayout(), toControl(event->position()));
}

void VXDoubleSlider::mouseMoveEvent(QMouseEvent *event) {
  if (!(event->buttons() & Qt::LeftButton))
    return;
  // The layout is computed afresh from the current values, so the limits follow the other knob.
  // The result is true whenever a knob is held, so listeners may hear of a step that changed
  // nothing.
  if (dragKnobs(values_, currentLayout(), grab_, toControl(event->position()).x())) {
    layoutAndDraw();
    notifyValueChange();
  }
}

void VXDoubleSlider::mouseReleaseEvent(QMouseEvent *) {
  grab_ = {};
}

void VXDoubleSlider::notifyValueChange() {
  Q_EMIT valueChanged();
  if (delegate_)
    delegate_->controller_didChangeFirstValue_secondValue(this, values_.firstValue,
                                                          values_.secondValue);
}

} // namespace output::video
