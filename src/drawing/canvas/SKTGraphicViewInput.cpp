// Mouse, keyboard and wheel input of the canvas. Drags are tracked as a
// state machine over press, move and release events.
#include "drawing/canvas/SKTGraphicView.h"

#include "drawing/DrawingStrings.h"
#include "drawing/SKTDocument.h"
#include "drawing/SKTTextGraphics.h"
#include "platform/NotificationCenter.h"
#include "platform/UndoManager.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {
bool isKind(const SKTGraphicPtr &g, const char *name) {
  return g && g->className() == QLatin1String(name);
}
bool isTextLike(const SKTGraphicPtr &g) {
  return isKind(g, "SKTText") || isKind(g, "SKTCaptionText") || isKind(g, "SKTStep");
}
QString classNameForRow(int row) {
  const QStringList names = SKTGraphic::graphicClassNames();
  return row >= 1 && row <= names.size() ? names[row - 1] : QString();
}
} // namespace

QPointF SKTGraphicView::eventPoint(const QMouseEvent *event) const {
  return canvasPointFromWidget(event->position());
}

void SKTGraphicView::setUndoActionName(const QString &key) {
  setUndoActionNameText(drawing::localizedString(QStringLiteral("UndoStrings"), key));
}

void SKTGraphicView::setUndoActionNameText(const QString &text) {
  if (cropToolSelected())
    return;
  if (auto *um = undoManager())
    um->setActionName(text);
}

// ---------------------------------------------------------------------------
// Mouse-down

void SKTGraphicView::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::RightButton) {
    rightMouseDown(event);
    return;
  }
  if (event->button() != Qt::LeftButton)
    return;
  if (drag_.mode != Tracking::None)
    endTracking(drag_.last); // a press without its release: close the old drag
  if (delegate)
    delegate->mouseClickedGraphic();
  stopEditing();
  const QPointF p = eventPoint(event);
  const QString cls = classNameForRow(selectedToolRow());
  if (!cls.isEmpty()) {
    const SKTGraphicPtr hit = graphicUnderPoint_index_isSelected_handle(p);
    if (isKind(hit, "SKTStep")) {
      startEditingGraphic(hit); // clicking a step with a drawing tool edits it
      return;
    }
    createGraphicOfClass_withEvent(cls, event);
    // doubleClickSelected(no) follows when the creation drag ends.
    if (drag_.mode == Tracking::None && delegate)
      delegate->doubleClickSelected(false);
    return;
  }
  if (delegate)
    delegate->mouseExitedGraphic(nullptr);
  selectAndTrackMouseWithEvent(event);
  if (drag_.mode == Tracking::None && delegate)
    delegate->doubleClickSelected(isDoubleClickGraphic_);
}

void SKTGraphicView::mouseDoubleClickEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  if (delegate)
    delegate->mouseClickedGraphic();
  stopEditing();
  const QPointF p = eventPoint(event);
  const QString cls = classNameForRow(selectedToolRow());
  if (!cls.isEmpty()) {
    mousePressEvent(event);
    return;
  }
  if (const SKTGraphicPtr g = graphicUnderPoint_index_isSelected_handle(p)) {
    if (isTextLike(g))
      isDoubleClickGraphic_ = true;
    startEditingGraphic(g);
  } else {
    selectAndTrackMouseWithEvent(event);
  }
  if (drag_.mode == Tracking::None && delegate)
    delegate->doubleClickSelected(isDoubleClickGraphic_);
}

void SKTGraphicView::mouseMoveEvent(QMouseEvent *event) {
  const QPointF p = eventPoint(event);
  if (drag_.mode == Tracking::None) {
    if (!(event->buttons() & Qt::LeftButton))
      hover(p);
    return;
  }
  trackTo(p);
}

void SKTGraphicView::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton || drag_.mode == Tracking::None)
    return;
  const Tracking mode = drag_.mode;
  endTracking(eventPoint(event));
  if (delegate && mode != Tracking::SwallowUntilUp)
    delegate->doubleClickSelected(mode == Tracking::Create ? false : isDoubleClickGraphic_);
  else if (delegate)
    delegate->doubleClickSelected(isDoubleClickGraphic_);
}

// ---------------------------------------------------------------------------
// Creation

void SKTGraphicView::createGraphicOfClass_withEvent(const QString &className, QMouseEvent *event) {
  for (const auto &g : selectedGraphics())
    if (isKind(g, "SKTCropView"))
      return; // no new graphic while a crop frame waits to be applied
  auto *um = undoManager();
  drag_ = DragState{};
  drag_.cropTool = cropToolSelected();
  if (um) {
    drag_.registrationWasEnabled = um->isUndoRegistrationEnabled();
    drag_.groupsByEventBefore = um->groupsByEvent();
    if (drag_.cropTool) {
      if (um->isUndoRegistrationEnabled())
        um->disableUndoRegistration();
    } else {
      um->setGroupsByEvent(false);
      um->beginUndoGrouping();
      while (!um->isUndoRegistrationEnabled())
        um->enableUndoRegistration();
    }
  }
  changeSelectionIndexes({});
  const QPointF p = eventPoint(event);
  SKTGraphicPtr g = SKTGraphic::createWithStyle(className, fillColor, strokeColor, fontColor, font);
  if (!g) {
    drag_.graphic = nullptr;
    if (um && !drag_.cropTool) {
      um->endUndoGrouping();
      um->setGroupsByEvent(drag_.groupsByEventBefore);
    }
    return;
  }
  creatingGraphic_ = g;
  if (className == "SKTWatermark" && !watermarkUrl_.isEmpty())
    g->setWatermarkUrl(watermarkUrl_);
  g->setBounds(QRectF(p, QSizeF(0, 0)));
  isDoubleClickGraphic_ = false;
  insertGraphics({g}, {0});
  drag_.graphic = g;
  drag_.start = drag_.last = p;
  drag_.pressEvent.reset(static_cast<QMouseEvent *>(event->clone()));
  if (className == "SKTWatermark") {
    finishCreation(); // a watermark is placed, not dragged
    return;
  }
  const SKTGraphicClass *cls = SKTGraphic::graphicClass(className);
  drag_.handle = cls ? cls->creationSizingHandle : 8;
  drag_.mode = Tracking::Create;
  if (event->type() == QEvent::MouseButtonRelease)
    endTracking(p);
}

void SKTGraphicView::finishCreation() {
  SKTGraphicPtr g = drag_.graphic;
  auto *um = undoManager();
  const bool crop = drag_.cropTool;
  const QRectF b = g->bounds();
  if (b.width() != 0 || b.height() != 0) {
    if (delegate)
      delegate->toolDidSelect(g);
    changeSelectionIndexes({0});
    startEditingGraphic(g);
    if (!crop) {
      const QString name =
          drawing::localizedString(QStringLiteral("GraphicClassNames"), g->className());
      setUndoActionNameText(
          drawing::localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Create %@"))
              .replace(QStringLiteral("%@"), name));
      if (um)
        um->endUndoGrouping();
    }
    if (delegate) {
      delegate->addGraphicsForVideo(g);
      if (isKind(g, "SKTArrowCaption"))
        delegate->addedArrowCaptionGraphic_withEvent(g, drag_.pressEvent.get());
    }
  } else if (!crop) {
    if (um) {
      um->endUndoGrouping();
      um->disableUndoRegistration();
      um->undoNestedGroup();
      um->enableUndoRegistration();
    }
  } else {
    // A crop click without a drag leaves no empty frame behind.
    const int i = indexOfGraphic(g.get());
    if (i >= 0)
      removeGraphicsAtIndexes({i});
    if (um && drag_.registrationWasEnabled && !um->isUndoRegistrationEnabled())
      um->enableUndoRegistration();
  }
  if (isKind(g, "SKTStep"))
    stopEditing();
  if (um && !crop)
    um->setGroupsByEvent(drag_.groupsByEventBefore);
  creatingGraphic_ = nullptr;
  redisplay(g->drawingBounds());
}

// ---------------------------------------------------------------------------
// Selection

void SKTGraphicView::selectAndTrackMouseWithEvent(QMouseEvent *event) {
  const QPointF p = eventPoint(event);
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  int index = -1;
  bool isSelected = false;
  int handle = 0;
  const SKTGraphicPtr g =
      graphicUnderPoint_index_isSelected_handle(p, &index, &isSelected, &handle);
  const bool release = event->type() == QEvent::MouseButtonRelease;
  if (g) {
    if (delegate)
      delegate->toolDidSelect(g);
    if (handle != 0) {
      if (!release)
        beginResize(g, handle, p);
      return;
    }
    QList<int> sel = selectionIndexes();
    if (shift && isSelected) {
      sel.removeAll(index);
      changeSelectionIndexes(sel);
      if (!release) {
        drag_ = DragState{};
        drag_.mode = Tracking::SwallowUntilUp;
      }
      return;
    }
    if (shift) {
      sel << index;
      changeSelectionIndexes(sel);
    } else if (!isSelected) {
      changeSelectionIndexes({index});
      if (isKind(g, "SKTWatermark") && btnRotate_)
        btnRotate_->show();
    }
    if (!release)
      beginMove(p);
    return;
  }
  if (!shift)
    changeSelectionIndexes({});
  if (!release)
    beginMarquee(p);
}

void SKTGraphicView::selectGraphic(QMouseEvent *event) {
  const QPointF p = eventPoint(event);
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  int index = -1;
  bool isSelected = false;
  const SKTGraphicPtr g = graphicUnderPoint_index_isSelected_handle(p, &index, &isSelected);
  if (!g) {
    if (!shift)
      changeSelectionIndexes({});
    return;
  }
  if (delegate)
    delegate->toolDidSelect(g);
  QList<int> sel = selectionIndexes();
  if (shift && isSelected) {
    sel.removeAll(index);
    changeSelectionIndexes(sel);
    if (event->type() == QEvent::MouseButtonPress) {
      drag_ = DragState{};
      drag_.mode = Tracking::SwallowUntilUp;
    }
  } else if (shift) {
    sel << index;
    changeSelectionIndexes(sel);
  } else if (!isSelected) {
    changeSelectionIndexes({index});
    if (isKind(g, "SKTWatermark") && btnRotate_)
      btnRotate_->show();
  }
}

// ---------------------------------------------------------------------------
// Tracking

void SKTGraphicView::beginMove(const QPointF &p) {
  drag_ = DragState{};
  drag_.mode = Tracking::Move;
  drag_.moving = selectedGraphics();
  drag_.start = drag_.last = p;
  drag_.offset = p - SKTGraphic::boundsOfGraphics(drag_.moving).topLeft();
  setCursor(Qt::ClosedHandCursor);
}

void SKTGraphicView::beginResize(const SKTGraphicPtr &g, int handle, const QPointF &p) {
  drag_ = DragState{};
  drag_.mode = Tracking::Resize;
  drag_.graphic = g;
  drag_.handle = handle;
  drag_.start = drag_.last = p;
}

void SKTGraphicView::beginMarquee(const QPointF &p) {
  drag_ = DragState{};
  drag_.mode = Tracking::Marquee;
  drag_.start = drag_.last = p;
  drag_.marqueeStart = selectionIndexes();
}

void SKTGraphicView::trackTo(const QPointF &q) {
  switch (drag_.mode) {
  case Tracking::None:
  case Tracking::SwallowUntilUp:
    return;
  case Tracking::Create:
  case Tracking::Resize:
    drag_.handle = drag_.graphic->resizeByMovingHandle_toPoint(drag_.handle, q);
    drag_.last = q;
    return;
  case Tracking::Move: {
    if (!drag_.started) {
      if (std::abs(q.x() - drag_.start.x()) < 2 && std::abs(q.y() - drag_.start.y()) < 2)
        return;
      drag_.started = true;
      isHidingHandles_ = true;
      invalidateHandlesOfGraphics(drag_.moving);
    }
    if (q == drag_.last)
      return;
    const QPointF d = q - drag_.last;
    SKTGraphic::translateGraphics_byX_y(drag_.moving, d.x(), d.y());
    pasteCascadeDelta_ += d;
    drag_.moved = true;
    drag_.last = q;
    return;
  }
  case Tracking::Marquee: {
    const QPointF a = drag_.start;
    const QRectF band(std::min(a.x(), q.x()), std::min(a.y(), q.y()), std::abs(q.x() - a.x()),
                      std::abs(q.y() - a.y()));
    drag_.last = q;
    if (band == marqueeSelectionBounds_)
      return;
    redisplay(marqueeSelectionBounds_.adjusted(-1, -1, 1, 1));
    marqueeSelectionBounds_ = band;
    redisplay(band.adjusted(-1, -1, 1, 1));
    QList<int> sel = drag_.marqueeStart;
    for (int i : indexesOfGraphicsIntersectingRect(band)) {
      if (sel.contains(i))
        sel.removeAll(i);
      else
        sel << i;
    }
    changeSelectionIndexes(sel);
    return;
  }
  }
}

void SKTGraphicView::endTracking(const QPointF &p) {
  const Tracking mode = drag_.mode;
  if (mode != Tracking::None && mode != Tracking::SwallowUntilUp && p != drag_.last)
    trackTo(p);
  switch (mode) {
  case Tracking::None:
  case Tracking::SwallowUntilUp:
    break;
  case Tracking::Create:
    finishResize();
    finishCreation();
    break;
  case Tracking::Resize:
    finishResize();
    break;
  case Tracking::Move:
    finishMove();
    break;
  case Tracking::Marquee:
    redisplay(marqueeSelectionBounds_.adjusted(-1, -1, 1, 1));
    marqueeSelectionBounds_ = QRectF();
    break;
  }
  drag_ = DragState{};
}

void SKTGraphicView::finishResize() {
  if (delegate)
    delegate->mouseExitedGraphic(nullptr);
  if (drag_.mode == Tracking::Resize)
    setUndoActionName(QStringLiteral("Resize"));
  else if (!drag_.cropTool) {
    // The creation group is named when it closes.
  }
  if (delegate)
    delegate->refreshGraphicsForVideo({drag_.graphic});
}

void SKTGraphicView::finishMove() {
  unsetCursor();
  if (!drag_.started)
    return; // a click without motion changes nothing
  isHidingHandles_ = false;
  invalidateHandlesOfGraphics(drag_.moving);
  if (drag_.moved) {
    setUndoActionName(QStringLiteral("Move"));
    if (delegate)
      delegate->refreshGraphicsForVideo(drag_.moving);
  }
}

// ---------------------------------------------------------------------------
// Hover and right click

void SKTGraphicView::hover(const QPointF &p) {
  if (!delegate)
    return;
  for (const auto &g : graphicsUnderPoint(p)) {
    bool hit;
    const QString name = g->className();
    if (name == "SKTArrow" || name == "SKTArrowCaption") {
      const auto tap = tapTargetForPath(g->graphicPath());
      hit = tap && tap->contains(p);
    } else {
      const auto path = g->graphicPath();
      hit = (path && path->path.contains(p)) || g->handleUnderPoint(p) != 0;
    }
    if (hit) {
      delegate->mouseEnteredGraphic(g);
      return;
    }
    delegate->mouseExitedGraphic(nullptr);
  }
}

void SKTGraphicView::rightMouseDown(QMouseEvent *event) {
  if (graphics().isEmpty())
    return;
  if (delegate)
    delegate->mouseClickedGraphic();
  stopEditing();
  selectGraphic(event);
  const SKTGraphicPtr hit = graphicUnderPoint_index_isSelected_handle(eventPoint(event));
  if (delegate)
    delegate->rightMouseDownGraphic(hit);
}

// ---------------------------------------------------------------------------
// Editing in place

void SKTGraphicView::startEditingGraphic(const SKTGraphicPtr &g) {
  if (editingView_ || !g)
    return;
  QWidget *view = g->newEditingViewWithSuperviewBounds(QRectF(QPointF(0, 0), canvasSize_));
  if (view) {
    editingGraphic_ = g;
    editingView_ = view;
    placeEditingView();
    view->installEventFilter(this);
    editingViewFrame_ = editingViewFramePoints();
    redisplay(g->drawingBounds());
  }
  platform::NotificationCenter::defaultCenter().post(CanvasNotifications::AddObject);
}

QRectF SKTGraphicView::editingViewFramePoints() const {
  if (!editingView_)
    return {};
  // Hosted, the view's own geometry is in the host's scene: canvas points.
  if (editingProxy_)
    return QRectF(editingView_->geometry());
  const QRect g = editingView_->geometry();
  return QRectF(QPointF(g.topLeft()) / zoom_, QSizeF(g.size()) / zoom_);
}

QRect SKTGraphicView::editingViewDisplayRect() const {
  if (!editingView_)
    return {};
  if (editingHost_)
    return editingHost_->geometry();
  return editingView_->geometry();
}

void SKTGraphicView::placeEditingView() {
  QWidget *view = editingView_;
  if (!view)
    return;
  if (zoom_ == 1.0) {
    if (editingProxy_) {
      const QRectF frame = editingViewFramePoints();
      view->hide();
      releaseEditingHost();
      view->setGeometry(frame.toRect());
    }
    if (view->parentWidget() != this)
      view->setParent(this);
    view->show();
    view->setFocus();
    return;
  }
  if (!editingProxy_) {
    // A view shown at zoom 1 keeps its frame in points in editingViewFrame_
    // (the zoom has changed already); a new one has it as its geometry.
    const QRect frame =
        view->parentWidget() == this ? editingViewFrame_.toRect() : view->geometry();
    view->hide();
    if (view->parentWidget())
      view->setParent(nullptr);
    view->setGeometry(frame);
    auto *host = new QGraphicsView(this);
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
    editingProxy_ = scene->addWidget(view);
    editingHost_ = host;
    connect(editingProxy_, &QGraphicsWidget::geometryChanged, this,
            [this] { editingViewFrameChanged(); });
  }
  const QRectF frame = editingViewFramePoints();
  editingHost_->setTransform(QTransform::fromScale(zoom_, zoom_));
  editingHost_->setSceneRect(frame);
  editingHost_->setGeometry(QRectF(frame.topLeft() * zoom_, frame.size() * zoom_).toAlignedRect());
  editingHost_->show();
  view->show();
  editingHost_->setFocus();
  view->setFocus();
}

void SKTGraphicView::releaseEditingHost() {
  if (!editingProxy_)
    return;
  disconnect(editingProxy_, nullptr, this, nullptr);
  editingProxy_->setWidget(nullptr); // the view is handed back, not deleted
  editingProxy_ = nullptr;
  if (editingHost_) {
    editingHost_->hide();
    editingHost_->deleteLater();
  }
  editingHost_ = nullptr;
}

bool SKTGraphicView::eventFilter(QObject *watched, QEvent *event) {
  if (watched == editingView_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    editingViewFrameChanged();
  return QWidget::eventFilter(watched, event);
}

void SKTGraphicView::editingViewFrameChanged() {
  if (!editingView_)
    return;
  const QRectF now = editingViewFramePoints();
  if (editingHost_ && now.isValid()) {
    editingHost_->setSceneRect(now);
    editingHost_->setGeometry(QRectF(now.topLeft() * zoom_, now.size() * zoom_).toAlignedRect());
  }
  redisplay(editingViewFrame_.united(now));
  editingViewFrame_ = now;
}

static bool editingTextIsEmpty(const SKTGraphicPtr &g, QWidget *view) {
  if (auto *text = dynamic_cast<SKTTextGraphic *>(g.get()))
    return text->plainText().trimmed().isEmpty();
  const QVariant text = view->property("plainText");
  if (text.isValid())
    return text.toString().isEmpty();
  const QVariant t2 = view->property("text");
  return t2.isValid() && t2.toString().isEmpty();
}

void SKTGraphicView::stopEditing() {
  if (!editingView_)
    return;
  QWidget *view = editingView_;
  const SKTGraphicPtr g = editingGraphic_;
  view->removeEventFilter(this);
  const bool hadFocus = view->hasFocus() || (editingHost_ && editingHost_->hasFocus());
  view->hide();
  releaseEditingHost();
  if (hadFocus)
    setFocus();
  if ((isKind(g, "SKTText") || isKind(g, "SKTStep")) && editingTextIsEmpty(g, view)) {
    // An empty text or step goes; only that graphic, whatever is selected.
    editingGraphic_ = nullptr;
    editingView_ = nullptr;
    isUndoGroupingStarted_ = false;
    const int i = indexOfGraphic(g.get());
    if (i >= 0)
      removeGraphicsForDelete({g}, {i});
    view->deleteLater();
    return;
  }
  g->finalizeEditingView(view);
  editingGraphic_ = nullptr;
  editingView_ = nullptr;
  view->deleteLater();
  redisplay(g->drawingBounds());
}

// ---------------------------------------------------------------------------
// Keys and wheel

void SKTGraphicView::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
  case Qt::Key_Delete:
  case Qt::Key_Backspace:
    deleteSelection();
    return;
  case Qt::Key_Left:
    moveLeft();
    return;
  case Qt::Key_Right:
    moveRight();
    return;
  case Qt::Key_Up:
    moveUp();
    return;
  case Qt::Key_Down:
    moveDown();
    return;
  default:
    QWidget::keyPressEvent(event);
  }
}

void SKTGraphicView::moveSelectedGraphicsByX_y(double dx, double dy) {
  const SKTGraphicList sel = selectedGraphics();
  if (sel.isEmpty())
    return;
  hideHandlesMomentarily();
  SKTGraphic::translateGraphics_byX_y(sel, dx, dy);
  setUndoActionName(QStringLiteral("Nudge"));
}

void SKTGraphicView::wheelEvent(QWheelEvent *event) {
  const SKTGraphicList sel = selectedGraphics();
  if (sel.isEmpty()) {
    event->ignore(); // the scroll area scrolls
    return;
  }
  event->accept();
  const int dy = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
  const double step = dy > 0 ? 1 : dy < 0 ? -1 : 0;
  for (const auto &g : sel) {
    if (isKind(g, "SKTMagnifier") && delegate)
      delegate->magnifyValue(std::clamp(g->magnificationRatio() + 0.3 * step, 1.0, 5.0));
    else if (isKind(g, "SKTPixelate") && delegate)
      delegate->pixelateValue(std::clamp(g->pixelateSize() + step, 1.0, 100.0));
  }
}
