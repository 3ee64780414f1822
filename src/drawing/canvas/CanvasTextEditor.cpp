/*
 * Places a graphic's editing widget over the canvas and keeps its frame in canvas points while the
 * zoom varies. At zoom 1 the widget is a direct child of the view; at other zooms it sits in a
 * scaled graphics view through a proxy, and placement switches between the two. Frame changes
 * reported by the event filter or the proxy resize the host and repaint the canvas. Stopping
 * detaches the widget, then either removes a graphic left empty or lets it finalize from the
 * widget.
 */
#include "drawing/canvas/CanvasTextEditor.h"

#include "drawing/SKTTextGraphics.h"
#include "drawing/canvas/SKTGraphicView.h"

#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>

namespace {
// For a text graphic, spaces alone count as empty; the widget's properties are compared untrimmed.
// A widget with neither property counts as not empty, so its graphic is kept.
bool editingTextIsEmpty(const SKTGraphicPtr &g, QWidget *view) {
  if (auto *text = qobject_cast<SKTTextGraphic *>(g.get()))
    return text->plainText().trimmed().isEmpty();
  const QVariant text = view->property("plainText");
  if (text.isValid())
    return text.toString().isEmpty();
  const QVariant t2 = view->property("text");
  return t2.isValid() && t2.toString().isEmpty();
}
} // namespace

CanvasTextEditor::CanvasTextEditor(SKTGraphicView &view) : view_(view) {}

bool CanvasTextEditor::startEditing(const SKTGraphicPtr &g) {
  if (editingView_ || !g)
    return false;
  QWidget *editor = g->newEditingViewWithSuperviewBounds(QRectF(QPointF(0, 0), view_.canvasSize()));
  if (!editor)
    return false;
  editingGraphic_ = g;
  editingView_ = editor;
  placeEditingView();
  // Installed after placement, so the filter doesn't report placement's own moves against an older
  // editingViewFrame_.
  editor->installEventFilter(this);
  editingViewFrame_ = framePoints();
  view_.redisplay(g->drawingBounds());
  return true;
}

QRectF CanvasTextEditor::framePoints() const {
  if (!editingView_)
    return {};
  // Hosted, the view's own geometry is in the host's scene: canvas points.
  if (editingProxy_)
    return QRectF(editingView_->geometry());
  const double zoom = view_.zoomFactor();
  const QRect g = editingView_->geometry();
  // Unhosted geometry is in view pixels: at zoom 2, a left edge of 200 is 100 points.
  return QRectF(QPointF(g.topLeft()) / zoom, QSizeF(g.size()) / zoom);
}

QRect CanvasTextEditor::displayRect() const {
  if (!editingView_)
    return {};
  if (editingHost_)
    return editingHost_->geometry();
  return editingView_->geometry();
}

void CanvasTextEditor::placeEditingView() {
  QWidget *editor = editingView_;
  if (!editor)
    return;
  const double zoom = view_.zoomFactor();
  if (zoom == 1.0) {
    if (editingProxy_) {
      // Read before releaseHost() drops the proxy that framePoints() relies on. At zoom 1, points
      // equal view pixels, so the frame serves as geometry.
      const QRectF frame = framePoints();
      editor->hide();
      releaseHost();
      editor->setGeometry(frame.toRect());
    }
    if (editor->parentWidget() != &view_)
      editor->setParent(&view_);
    editor->show();
    editor->setFocus();
    return;
  }
  if (!editingProxy_) {
    // A view shown at zoom 1 keeps its frame in points in editingViewFrame_
    // (the zoom has changed already); a new one has it as its geometry.
    const QRect frame =
        editor->parentWidget() == &view_ ? editingViewFrame_.toRect() : editor->geometry();
    editor->hide();
    // A proxy accepts only a widget without a parent. Reparenting also resets the position, so the
    // geometry is set afterwards.
    if (editor->parentWidget())
      editor->setParent(nullptr);
    editor->setGeometry(frame);
    auto *host = new QGraphicsView(&view_);
    host->setObjectName(QStringLiteral("editingHost"));
    host->setFrameShape(QFrame::NoFrame);
    host->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    host->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    host->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    host->setStyleSheet(QStringLiteral("QGraphicsView { background: transparent; }"));
    host->viewport()->setAutoFillBackground(false);
    host->setBackgroundBrush(Qt::NoBrush);
    host->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
    auto *scene = new QGraphicsScene(host);
    host->setScene(scene);
    editingProxy_ = scene->addWidget(editor);
    editingHost_ = host;
    connect(editingProxy_, &QGraphicsWidget::geometryChanged, this, [this] { frameChanged(); });
  }
  const QRectF frame = framePoints();
  editingHost_->setTransform(QTransform::fromScale(zoom, zoom));
  editingHost_->setSceneRect(frame);
  // Rounds outward so no edge is cut: at zoom 1.5, x 10 and width 101 span 15 to 166.5, giving a
  // width of 152.
  editingHost_->setGeometry(QRectF(frame.topLeft() * zoom, frame.size() * zoom).toAlignedRect());
  editingHost_->show();
  editor->show();
  editingHost_->setFocus();
  editor->setFocus();
}

void CanvasTextEditor::releaseHost() {
  if (!editingProxy_)
    return;
  disconnect(editingProxy_, nullptr, this, nullptr);
  // Must precede the host's deletion, which takes the scene, the proxy and any widget still
  // embedded with it.
  editingProxy_->setWidget(nullptr); // the view is handed back, not deleted
  editingProxy_ = nullptr;
  if (editingHost_) {
    editingHost_->hide();
    editingHost_->deleteLater();
  }
  editingHost_ = nullptr;
}

bool CanvasTextEditor::eventFilter(QObject *watched, QEvent *event) {
  if (watched == editingView_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    frameChanged();
  return QObject::eventFilter(watched, event);
}

void CanvasTextEditor::frameChanged() {
  if (!editingView_)
    return;
  const QRectF now = framePoints();
  const double zoom = view_.zoomFactor();
  if (editingHost_ && now.isValid()) {
    editingHost_->setSceneRect(now);
    editingHost_->setGeometry(QRectF(now.topLeft() * zoom, now.size() * zoom).toAlignedRect());
  }
  // The union also repaints what the editor uncovered by moving or shrinking.
  view_.redisplay(editingViewFrame_.united(now));
  editingViewFrame_ = now;
}

void CanvasTextEditor::stopEditing() {
  if (!editingView_)
    return;
  QWidget *editor = editingView_;
  const SKTGraphicPtr g = editingGraphic_;
  editor->removeEventFilter(this);
  // Asked before hiding, which takes the focus away.
  const bool hadFocus = editor->hasFocus() || (editingHost_ && editingHost_->hasFocus());
  editor->hide();
  releaseHost();
  if (hadFocus)
    view_.setFocus();
  // Cleared before the graphic is removed or finalized, so a nested stopEditing() returns at once;
  // the locals carry on.
  editingGraphic_ = nullptr;
  editingView_ = nullptr;
  if (g->isRemovedWhenLeftEmpty() && editingTextIsEmpty(g, editor)) {
    // An empty text or step goes; only that graphic, whatever is selected.
    view_.isUndoGroupingStarted_ = false;
    const int i = view_.indexOfGraphic(g.get());
    if (i >= 0)
      view_.removeGraphicsForDelete({g}, {i});
    editor->deleteLater();
    return;
  }
  // The widget is still alive here, so the graphic can read it.
  g->finalizeEditingView(editor);
  editor->deleteLater();
  view_.redisplay(g->drawingBounds());
}
