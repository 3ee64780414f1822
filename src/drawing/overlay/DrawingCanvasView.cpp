/*
 * Turns each drag into a child widget and lets the latest one be undone and redone. A press
 * creates the shape for the selected tool, moves give it a frame or a turn, and the release stores
 * it in views_ and registers the undo. Undo and redo pass that widget between views_ and
 * iRedoViews by hiding and showing it, and each registers the other. The text tool drags a
 * placeholder rectangle that the release replaces with a real text box.
 */
#include "drawing/overlay/DrawingCanvasView.h"

#include "drawing/overlay/OverlayShapes.h"
#include "drawing/overlay/TextViewController.h"
#include "platform/UndoManager.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

using namespace DrawingOverlay;

namespace {
// Points on an edge do not count, unlike with QRectF::contains, and an empty rectangle holds no
// point.
bool strictlyInside(const QRectF &r, const QPointF &p) {
  return p.x() > r.left() && p.x() < r.right() && p.y() > r.top() && p.y() < r.bottom();
}
} // namespace

DrawingCanvasView::DrawingCanvasView(QWidget *parent)
    : QWidget(parent), ownUndoManager_(new platform::UndoManager(this)),
      undoManager_(ownUndoManager_) {
  setFocusPolicy(Qt::StrongFocus);
}

void DrawingCanvasView::DrawRectangle() {
  tool_ = Tool::Rectangle;
}
void DrawingCanvasView::DrawArrow() {
  tool_ = Tool::Arrow;
}
void DrawingCanvasView::DrawTextview() {
  tool_ = Tool::Textview;
}
void DrawingCanvasView::DrawLine() {
  tool_ = Tool::Line;
}

void DrawingCanvasView::setUndoManager(platform::UndoManager *manager) {
  undoManager_ = manager ? manager : ownUndoManager_;
}

platform::UndoManager *DrawingCanvasView::undoManager() const {
  // The QPointer turns null when the given manager is destroyed, and the surface's own then takes
  // over.
  return undoManager_ ? undoManager_.data() : ownUndoManager_;
}

QList<QWidget *> DrawingCanvasView::views() const {
  QList<QWidget *> out;
  // A widget destroyed elsewhere leaves a null entry, which is skipped.
  for (const auto &v : views_)
    if (v)
      out << v;
  return out;
}

QList<QWidget *> DrawingCanvasView::redoViews() const {
  QList<QWidget *> out;
  for (const auto &v : iRedoViews)
    if (v)
      out << v;
  return out;
}

// Only forgets the pointers; the widgets stay on the surface as its children.
void DrawingCanvasView::dropCurrentShapes() {
  iCurrentRectangle = nullptr;
  iCurrentTextViewRectangle = nullptr;
  iCurrentArrow = nullptr;
  iCurrentLine = nullptr;
}

void DrawingCanvasView::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton)
    return;
  downPoint = event->position();
  // Cleared before the area test, so a press outside makes the moves and the release that follow
  // do nothing.
  pressed_ = false;
  if (!strictlyInside(iDrawRect, downPoint))
    return;
  pressed_ = true;
  // Until the first move, constrainedCurrentRect gives a 50 by 50 square below and to the right of
  // the press.
  currentPoint = downPoint + QPointF(50, 50);
  dropCurrentShapes();
  ShapeView *shape = nullptr;
  switch (tool_) {
  case Tool::None:
    return;
  case Tool::Rectangle:
    shape = iCurrentRectangle = new Rectangle(iCurrentColor_, 3, this);
    break;
  case Tool::Arrow:
    shape = iCurrentArrow = new Arrow(iCurrentColor_, 3, this);
    break;
  case Tool::Textview: {
    auto *placeholder = new Rectangle(iCurrentColor_, 3, Qt::white, this);
    placeholder->cornerRadius = 8;
    shape = iCurrentTextViewRectangle = placeholder;
    break;
  }
  case Tool::Line:
    shape = iCurrentLine = new Line(iCurrentColor_, this);
    break;
  }
  // A child created after its parent is shown stays hidden until it is shown itself.
  shape->show();
}

void DrawingCanvasView::mouseMoveEvent(QMouseEvent *event) {
  if (!pressed_ || !(event->buttons() & Qt::LeftButton))
    return;
  currentPoint = event->position();
  // Outside the area the shape keeps its last frame, although currentPoint has already moved on.
  if (!strictlyInside(iDrawRect, currentPoint))
    return;
  const float dx = float(currentPoint.x() - downPoint.x());
  const float dy = float(currentPoint.y() - downPoint.y());
  const float distance = std::hypot(dx, dy);
  // Lays the shape out flat from the press, as long as the drag and centred on its height, then
  // turns it. A drag of (30, 40) with thickness 18 gives a length of 50, a top 9 above the press
  // and a turn of about 53 degrees.
  const auto turn = [&](RotatedShape *shape, double thickness) {
    shape->setShapeFrame(
        QRectF(downPoint.x(), downPoint.y() - thickness / 2, double(distance), thickness));
    QTransform t;
    // atan covers only the right half, so a leftward drag is mirrored before the turn: (-30, 40)
    // gives -53 degrees, and the mirrored axis then points left and down as it should. A vertical
    // drag gets a quarter turn, avoiding a division by zero.
    if (dx != 0)
      t.rotateRadians(double(std::atan(dy / dx)));
    else if (dy != 0)
      t.rotateRadians(dy > 0 ? M_PI_2 : -M_PI_2);
    if (dx < 0)
      t = QTransform::fromScale(-1, 1) * t;
    shape->setLayerTransform(t);
  };
  if (iCurrentArrow) {
    turn(iCurrentArrow, 18);
  } else if (iCurrentLine) {
    turn(iCurrentLine, 2);
  } else if (Rectangle *r =
                 iCurrentRectangle ? iCurrentRectangle.data() : iCurrentTextViewRectangle.data()) {
    // Both sides must exceed 40 before the frame follows the pointer; a drag of 60 by 30 leaves it
    // unchanged. Normalizing allows drags up or to the left.
    if (std::abs(dx) > 40 && std::abs(dy) > 40) {
      const QPointF a(float(downPoint.x()), float(downPoint.y()));
      const QPointF b(float(currentPoint.x()), float(currentPoint.y()));
      r->setShapeFrame(QRectF(a, b).normalized());
    }
  }
}

void DrawingCanvasView::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton || !pressed_)
    return;
  pressed_ = false;
  // Only the latest shape can be undone. Earlier ones stay visible but are no longer listed.
  views_.clear();
  QWidget *finished = nullptr;
  if (iCurrentRectangle) {
    iCurrentRectangle->iActivated = true;
    finished = iCurrentRectangle;
  } else if (iCurrentArrow) {
    finished = iCurrentArrow;
  } else if (iCurrentLine) {
    finished = iCurrentLine;
  } else if (iCurrentTextViewRectangle) {
    // The frame is read before the placeholder goes, since the text box takes it over.
    const QRectF frame = iCurrentTextViewRectangle->shapeFrame();
    iCurrentTextViewRectangle->hide();
    iCurrentTextViewRectangle->deleteLater();
    auto *controller = new TextViewController(this);
    controller->iActivated = true;
    Textview *box = controller->view();
    box->setShapeFrame(frame);
    box->show();
    box->SetBorderColor_BorderWidth(iCurrentColor_, 3);
    finished = box;
  }
  if (finished)
    views_ << finished;
  undoManager()->registerUndo([this] { PerformUndo(); }, this);
  dropCurrentShapes();
}

void DrawingCanvasView::PerformUndo() {
  // With nothing to undo, no redo is registered either.
  if (views_.isEmpty())
    return;
  undoManager()->registerUndo([this] { PerformRedo(); }, this);
  QPointer<QWidget> last = views_.takeLast();
  iRedoViews = {last};
  if (last)
    last->hide(); // off the surface; kept for redo
}

void DrawingCanvasView::PerformRedo() {
  undoManager()->registerUndo([this] { PerformUndo(); }, this);
  if (iRedoViews.isEmpty())
    return;
  QPointer<QWidget> last = iRedoViews.takeLast();
  if (last) {
    last->show();
    // Brings the shape above any siblings stacked over it while it was hidden.
    last->raise();
  }
  views_ = {last};
}

QRectF DrawingCanvasView::constrainedCurrentRect() const {
  const double dx = currentPoint.x() - downPoint.x(), dy = currentPoint.y() - downPoint.y();
  // For dx = -30 and dy = 80 the side is 30. The signs keep the square towards the pointer, and
  // normalizing then makes the negative width positive.
  const double side = std::min(std::abs(dx), std::abs(dy));
  const double w = dx < 0 ? -side : side, h = dy < 0 ? -side : side;
  return QRectF(downPoint, QSizeF(w, h)).normalized();
}

void DrawingCanvasView::keyPressEvent(QKeyEvent *event) {
  event->accept(); // key presses stop here
}

DrawingCanvasViewController::DrawingCanvasViewController(QWidget *parentView)
    : QObject(parentView), view_(new DrawingCanvasView(parentView)) {}

DrawingCanvasViewController::~DrawingCanvasViewController() {
  // view_ is null if a parent has already deleted the surface, so it is not deleted twice.
  if (view_ && !view_->parent())
    delete view_; // a surface without a parent view is the controller's own
}
