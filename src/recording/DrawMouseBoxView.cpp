/*
 * Lets the user drag out one rectangle over a still picture of a screen and reports it to a
 * delegate. Qt events are flipped into bottom-left coordinates and fed to the mouse operations,
 * which keep their state in those coordinates; toQt turns rectangles back for labels and painting.
 * A press fixes one corner, drags update the selection and its size label, and the release or
 * Escape reports the result. Either ending clears tracking_, after which events no longer change
 * the selection or reach the delegate, so a view serves one selection.
 */
#include "recording/DrawMouseBoxView.h"

#include "recording/RecordingColors.h"
#include "recording/RecordingGeometry.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace recording {

namespace g = geometry;

DrawMouseBoxView::DrawMouseBoxView(const QRect &screenGeometry, const QImage &frozenScreen,
                                   QWidget *parent)
    : QWidget(parent, parent ? Qt::Widget
                             : Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                   Qt::X11BypassWindowManagerHint),
      frozen_(frozenScreen) {
  setObjectName("RecordingShade");
  // paintEvent covers every pixel it is asked for, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt sends moves only while a button is down, and the labels could not follow
  // the pointer before the press.
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  setFocusPolicy(Qt::StrongFocus);
  setGeometry(screenGeometry);

  instruction_ = new QLabel(tr("Click and drag a portion of the screen to start recording."), this);
  instruction_->setObjectName("instructionBox");
  instruction_->setAlignment(Qt::AlignCenter);
  instruction_->setWordWrap(true);
  instruction_->setStyleSheet("QLabel { color: black; background: white; }");
  instruction_->setGeometry(0, 0, 0, 0);

  coordinate_ = new QLabel(this);
  coordinate_->setObjectName("coordinateBox");
  coordinate_->setStyleSheet(
      QString("QLabel { color: %1; background: transparent; }").arg(colors::orange().name()));
  coordinate_->setGeometry(0, 0, 0, 0);
}

void DrawMouseBoxView::setShade(double alpha) {
  if (alpha == shade_)
    return;
  shade_ = alpha;
  update();
}

// Rounds outward so that no partly covered pixel is lost: edges at 10.2 and 20.4 become 10 and 21.
QRect DrawMouseBoxView::toQt(const QRectF &r) const {
  return g::flip(r, height()).toAlignedRect();
}

void DrawMouseBoxView::place(QWidget *label, const QRectF &frame) {
  label->setGeometry(toQt(frame));
}

QString DrawMouseBoxView::coordinateText() const {
  return coordinate_->text();
}

bool DrawMouseBoxView::showsInstruction() const {
  return instruction_ != nullptr;
}

QString DrawMouseBoxView::sizeLabelText() const {
  return dimension_ ? dimension_->text() : QString();
}

void DrawMouseBoxView::mouseMovedAt(const QPointF &p) {
  if (!tracking_)
    return;
  instructionFrame_ = g::instructionFrame(p);
  if (instruction_)
    place(instruction_, instructionFrame_);
  coordinateFrame_ = g::coordinateFrame(p);
  place(coordinate_, coordinateFrame_);
  coordinate_->setText(g::coordinateText(p));
}

void DrawMouseBoxView::mouseDownAt(const QPointF &p) {
  // The QPointer turns null with the delete, which is what mouseMovedAt and showsInstruction test.
  delete instruction_; // it does not come back in this view
  mouseDown_ = p;
  pressed_ = true;
  delete dimension_;
  dimension_ = new QLabel(this);
  dimension_->setObjectName("dimentionText");
  dimension_->setAlignment(Qt::AlignCenter);
  dimension_->setStyleSheet("QLabel { color: white; background: transparent; }");
  dimension_->setGeometry(0, 0, 0, 0);
  // A child created after its parent is visible stays hidden until shown. It has no area until the
  // first drag places it.
  dimension_->show();
}

void DrawMouseBoxView::mouseDraggedAt(const QPointF &raw) {
  // Qt keeps sending moves to the pressed widget when the pointer leaves it, so the point can lie
  // outside the screen.
  const QPointF p = g::clampToArea(raw, size());
  coordinateFrame_ = g::coordinateFrame(p);
  place(coordinate_, coordinateFrame_);
  coordinate_->setText(g::coordinateText(p));
  // A shrinking selection uncovers pixels it no longer contains, so the old rectangle is needed to
  // erase them.
  const QRectF old = selection_;
  selection_ = g::spanned(mouseDown_, p);
  if (dimension_) {
    const g::SizeLabel label = g::sizeLabel(selection_);
    dimensionFrame_ = label.frame;
    dimensionFont_ = label.fontSize;
    QFont font = dimension_->font();
    font.setPointSizeF(label.fontSize);
    dimension_->setFont(font);
    dimension_->setText(label.text);
    place(dimension_, label.frame);
  }
  // Only what the selection covered before and covers now is drawn again.
  lastDirty_ = toQt(old.united(selection_)).adjusted(-2, -2, 2, 2);
  update(lastDirty_);
}

void DrawMouseBoxView::mouseUpAt(const QPointF &raw) {
  // Ignores a release that had no press here, or one that follows Escape during a drag, so the
  // delegate is not told twice.
  if (!pressed_)
    return;
  pressed_ = false;
  // The release point is kept on the screen like every point of the drag.
  const QRectF rect = g::spanned(mouseDown_, g::clampToArea(raw, size()));
  delete dimension_;
  tracking_ = false; // no more movements, entries or exits from this view
  // The report comes last, with the state already settled, and no member is touched after it.
  if (delegate_)
    delegate_->drawMouseBoxView_didSelectRect_andWindow(this, rect, window());
}

// Shares the release's callback; the delegate recognises a cancel by the empty rectangle.
void DrawMouseBoxView::cancel() {
  pressed_ = false;
  tracking_ = false;
  if (delegate_)
    delegate_->drawMouseBoxView_didSelectRect_andWindow(this, QRectF(), window());
}

QPointF DrawMouseBoxView::fromEvent(const QPointF &qtPos) const {
  return g::flip(qtPos, height());
}

void DrawMouseBoxView::mouseMoveEvent(QMouseEvent *e) {
  // A drag needs both the held button and a press this view accepted; other moves only shift the
  // labels, and do nothing once tracking has ended.
  if (e->buttons() & Qt::LeftButton && pressed_)
    mouseDraggedAt(fromEvent(e->position()));
  else
    mouseMovedAt(fromEvent(e->position()));
}

void DrawMouseBoxView::mousePressEvent(QMouseEvent *e) {
  if (e->button() == Qt::LeftButton && tracking_)
    mouseDownAt(fromEvent(e->position()));
}

void DrawMouseBoxView::mouseReleaseEvent(QMouseEvent *e) {
  if (e->button() == Qt::LeftButton)
    mouseUpAt(fromEvent(e->position()));
}

void DrawMouseBoxView::keyPressEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape && tracking_) {
    cancel();
    return;
  }
  QWidget::keyPressEvent(e);
}

void DrawMouseBoxView::enterEvent(QEnterEvent *) {
  if (tracking_ && delegate_)
    delegate_->mouseEnteredBox(this);
}

void DrawMouseBoxView::leaveEvent(QEvent *) {
  if (tracking_ && delegate_)
    delegate_->mouseExitedBox(this);
}

void DrawMouseBoxView::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  // A window that bypasses the window manager is not given the keyboard by it, so the view asks
  // for focus itself; Escape depends on that.
  if (isWindow()) {
    activateWindow();
    setFocus();
  }
}

void DrawMouseBoxView::paintEvent(QPaintEvent *e) {
  QPainter p(this);
  const QRect dirty = e->rect();
  // The image is scaled to the whole view, so a capture with more pixels than the view has units
  // still fits. Painting is clipped to the area being updated.
  if (!frozen_.isNull())
    p.drawImage(rect(), frozen_);
  else
    p.fillRect(dirty, Qt::black);
  // The shade goes over the picture but under the selection; 0.5 gives an alpha of 127.
  if (shade_ > 0)
    p.fillRect(dirty, QColor(0, 0, 0, int(shade_ * 255)));
  if (!selection_.isEmpty()) {
    QColor fill = colors::orange();
    fill.setAlphaF(0.5f);
    const QRect sel = toQt(selection_);
    p.fillRect(sel, fill);
    p.setPen(QPen(colors::orange(), 1));
    // A one-pixel outline covers one pixel more than the rectangle's width and height. Taking one
    // off keeps a 100 by 50 selection's border within its own 100 by 50 pixels, and so within the
    // area redrawn.
    p.drawRect(sel.adjusted(0, 0, -1, -1));
  }
}

} // namespace recording
