// Bindings, background, the drawing pass and the effect rendering.
#include "drawing/canvas/SKTGraphicView.h"

#include "drawing/SKTDocument.h"
#include "drawing/WatermarkManager.h"
#include "platform/UndoManager.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {
const QColor kMarqueeColor(236, 43, 94);
} // namespace

SKTGraphicView::SKTGraphicView(QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAcceptDrops(true);
  handleShowingTimer_.setSingleShot(true);
  connect(&handleShowingTimer_, &QTimer::timeout, this, [this] { unhideHandlesForTimer(); });
  // A handler that does nothing, so an error can be presented before an owner has set its own.
  presentError = [](const drawing::DrawingError &) {};
}

// Editing ends while the document is still bound, because ending it may delete a text or step left
// empty, and that goes through the document. The bindings are dropped only after that.
SKTGraphicView::~SKTGraphicView() {
  handleShowingTimer_.stop();
  stopEditing();
  unbindGraphics();
  unbindSelection();
}

// ---------------------------------------------------------------------------
// Bindings

SKTDocument *SKTGraphicView::document() const {
  return document_;
}

platform::UndoManager *SKTGraphicView::undoManager() const {
  return document_ ? document_->undoManager() : nullptr;
}

// Drops the former binding first, so binding the same document twice does not double its
// connections. Null leaves the canvas unbound, with an empty graphics list.
void SKTGraphicView::bindGraphics(SKTDocument *document) {
  unbindGraphics();
  document_ = document;
  if (!document)
    return;
  documentConnections_ << connect(document, &SKTDocument::graphicsInserted, this,
                                  [this] { graphicsArrayChanged(); });
  documentConnections_ << connect(document, &SKTDocument::graphicsRemoved, this,
                                  [this] { graphicsArrayChanged(); });
  if (auto *um = document->undoManager()) {
    // Only this canvas's own undo manager decides whether a group is open.
    undoConnections_ << connect(um, &platform::UndoManager::didOpenUndoGroup, this,
                                [this] { isUndoGroupingStarted_ = true; });
    undoConnections_ << connect(um, &platform::UndoManager::didCloseUndoGroup, this,
                                [this] { isUndoGroupingStarted_ = false; });
  }
  // The document's signals tell only of later changes; the graphics it holds already are observed
  // here.
  observeGraphics(graphics());
  redisplayAll();
}

void SKTGraphicView::unbindGraphics() {
  stopObservingGraphics(observed_);
  for (const auto &c : std::as_const(documentConnections_))
    disconnect(c);
  for (const auto &c : std::as_const(undoConnections_))
    disconnect(c);
  documentConnections_.clear();
  undoConnections_.clear();
  document_ = nullptr;
  redisplayAll();
}

void SKTGraphicView::bindSelection(GraphicsSelection *selection) {
  unbindSelection();
  selection_ = selection;
  if (selection)
    selectionConnections_ << connect(
        selection, &GraphicsSelection::selectionIndexesChanged, this,
        [this](const QList<int> &o, const QList<int> &n) { selectionChanged(o, n); });
  redisplayAll();
}

void SKTGraphicView::unbindSelection() {
  for (const auto &c : std::as_const(selectionConnections_))
    disconnect(c);
  selectionConnections_.clear();
  selection_ = nullptr;
  redisplayAll();
}

SKTGraphicList SKTGraphicView::graphics() const {
  return document_ ? document_->graphics() : SKTGraphicList{};
}

// Replaces the whole array in two edits of the document: with two graphics present and three
// given, indexes 0 and 1 are removed, then the new ones go in at 0, 1 and 2. An empty side is
// skipped, and without a document nothing happens.
void SKTGraphicView::setgraphics(const SKTGraphicList &list) {
  if (!document_)
    return;
  QList<int> all;
  for (int i = 0; i < graphics().size(); ++i)
    all << i;
  if (!all.isEmpty())
    removeGraphicsAtIndexes(all);
  QList<int> indexes;
  for (int i = 0; i < list.size(); ++i)
    indexes << i;
  if (!list.isEmpty())
    insertGraphics(list, indexes);
  updateGeometry();
}

QList<int> SKTGraphicView::selectionIndexes() const {
  return selection_ ? selection_->selectionIndexes() : QList<int>{};
}

// Nothing is redrawn here: the selection signals back only on a real change, and
// selectionChanged() then repaints the graphics concerned.
void SKTGraphicView::changeSelectionIndexes(const QList<int> &indexes) {
  if (selection_)
    selection_->setSelectionIndexes(indexes);
}

SKTGraphicList SKTGraphicView::selectedGraphics() const {
  const SKTGraphicList all = graphics();
  SKTGraphicList out;
  // The range is checked because the selection is a separate object: between a removal and the
  // trimming in graphicsArrayChanged() it can hold indexes past the end of the array.
  for (int i : selectionIndexes())
    if (i >= 0 && i < all.size())
      out << all[i];
  return out;
}

int SKTGraphicView::indexOfGraphic(const SKTGraphic *graphic) const {
  const SKTGraphicList all = graphics();
  for (int i = 0; i < all.size(); ++i)
    if (all[i].get() == graphic)
      return i;
  return -1;
}

void SKTGraphicView::insertGraphics(const SKTGraphicList &list, const QList<int> &indexes) {
  if (document_)
    document_->insertGraphics_atIndexes(list, indexes);
}

void SKTGraphicView::removeGraphicsAtIndexes(const QList<int> &indexes) {
  if (document_)
    document_->removeGraphicsAtIndexes(indexes);
}

SKTToolRow SKTGraphicView::selectedToolRow() const {
  if (toolRowSource_)
    return toolRowSource_();
  return SKTToolPaletteController::sharedToolPaletteController().getSelectedIndex();
}

// ---------------------------------------------------------------------------
// Observation

void SKTGraphicView::observeGraphics(const SKTGraphicList &list) {
  for (const auto &g : list) {
    // A graphic connected twice would run each of the handlers below twice for one change.
    if (observed_.contains(g))
      continue;
    observed_ << g;
    // The handlers capture the plain pointer. The connections belong to the graphic itself, so a
    // shared pointer kept in them would hold the graphic alive for as long as they stood.
    SKTGraphic *raw = g.get();
    connect(raw, &SKTGraphic::drawingBoundsChanged, this, [this](const QRectF &o, const QRectF &n) {
      // A step of a drag: one rectangle over both. Two overlapping ones
      // would make the painter's clip a region of bands, and every fill
      // under a region takes Qt's slow, thread-pooled path.
      if (o.intersects(n)) {
        redisplay(o.united(n));
        return;
      }
      redisplay(o);
      redisplay(n);
    });
    connect(raw, &SKTGraphic::drawingContentsChanged, this,
            [this, raw] { redisplay(raw->drawingBounds()); });
    connect(raw, &SKTGraphic::propertyChanged, this, [this, raw] {
      // While a list is being gathered in undoSelectionIndexes_, the index of a graphic that
      // changes is noted in it, once however many of its properties change.
      if (undoSelectionIndexes_) {
        const int i = indexOfGraphic(raw);
        if (i >= 0 && !undoSelectionIndexes_->contains(i))
          *undoSelectionIndexes_ << i;
      }
    });
  }
}

void SKTGraphicView::stopObservingGraphics(const SKTGraphicList &list) {
  // A copy: the list may be observed_ itself, which shrinks as we go.
  const SKTGraphicList graphics = list;
  for (const auto &g : graphics) {
    // Drops every connection from this graphic to the canvas, not only those made in
    // observeGraphics().
    disconnect(g.get(), nullptr, this, nullptr);
    observed_.removeAll(g);
  }
}

// Serves insertions and removals alike by comparing the observed graphics with the array as it is
// now: if A and B were observed and the array holds B and C, A is gone and C is added. The index
// lists of the document's signals are not needed.
void SKTGraphicView::graphicsArrayChanged() {
  const SKTGraphicList now = graphics();
  SKTGraphicList gone, added;
  for (const auto &g : std::as_const(observed_))
    if (!now.contains(g))
      gone << g;
  for (const auto &g : now)
    if (!observed_.contains(g))
      added << g;
  for (const auto &g : std::as_const(gone)) {
    redisplay(g->drawingBounds());
    // The magnifier cache is asked by the graphic's address, which a later graphic may be given
    // once this one is freed; its entry must not outlive it.
    magnifierCache_.forget(g.get());
    // A graphic can leave the array in the middle of its edit. The editing view must then come
    // down too, or it would stay on the canvas with nothing behind it.
    if (g == editingGraphic()) {
      changeSelectionIndexes({});
      stopEditing();
    }
  }
  stopObservingGraphics(gone);
  observeGraphics(added);
  for (const auto &g : std::as_const(added))
    redisplay(g->drawingBounds());
  if (undoSelectionIndexes_)
    for (const auto &g : std::as_const(added)) {
      const int i = now.indexOf(g);
      if (i >= 0 && !undoSelectionIndexes_->contains(i))
        *undoSelectionIndexes_ << i;
    }
  // Keep the selection on the graphics that are still there.
  const QList<int> sel = selectionIndexes();
  if (!sel.isEmpty() && selection_) {
    // The trimming goes by index: with three graphics left, a selection of 1 and 4 becomes 1.
    // Setting it only when something was cut avoids a needless call.
    QList<int> kept;
    for (int i : sel)
      if (i < now.size())
        kept << i;
    if (kept != sel)
      changeSelectionIndexes(kept);
  }
  hideRotateButtonWithoutWatermarks();
}

void SKTGraphicView::selectionChanged(const QList<int> &o, const QList<int> &n) {
  const SKTGraphicList all = graphics();
  QSet<const SKTGraphic *> stillSelected;
  for (int i : n)
    if (i < all.size() && reportedSelected_.contains(all[i].get()))
      stillSelected.insert(all[i].get());
  // Only graphics that stay selected remain marked as reported. One that is deselected loses its
  // mark, so drawPass() tells the delegate of it again when it is next selected.
  reportedSelected_ = stillSelected;
  // Only graphics whose state differs are repainted: going from 1, 2 to 2, 3 touches 1 and 3. Old
  // indexes may lie past the end when graphics were just removed, hence the range check.
  for (int i : o)
    if (!n.contains(i) && i < all.size())
      redisplay(all[i]->drawingBounds());
  for (int i : n)
    if (!o.contains(i) && i < all.size())
      redisplay(all[i]->drawingBounds());
}

void SKTGraphicView::redisplay(const QRectF &r) {
  if (r.isEmpty())
    return;
  const QRectF w(r.topLeft() * zoom_, r.size() * zoom_);
  update(w.toAlignedRect().adjusted(-1, -1, 1, 1));
}

// ---------------------------------------------------------------------------
// Background and size

void SKTGraphicView::applyCanvasSize() {
  // Before any picture (or with none) the canvas is empty, not negative.
  const QSize size = (canvasSize_ * zoom_).toSize().expandedTo(QSize(0, 0));
  setFixedSize(size);
  // An opaque capture drawn 1:1 over the whole canvas hides everything
  // behind it: what lies under the canvas is not painted first (at 4K, a
  // few screen-sized fills per frame). A picture with transparency, a
  // scaled one (its edges blend) or none lets the background show.
  const bool covers = !image_.isNull() && !image_.hasAlphaChannel() && zoom_ == 1.0 &&
                      CanvasEffects::pointSize(image_) == canvasSize_ &&
                      QSizeF(size) == canvasSize_;
  setAttribute(Qt::WA_OpaquePaintEvent, covers);
}

// The image and its size in points are set before applyCanvasSize(), which compares the two to
// decide whether the picture covers the canvas.
void SKTGraphicView::setSelectedImage(const QImage &image) {
  image_ = image;
  canvasSize_ = CanvasEffects::pointSize(image);
  applyCanvasSize();
  move(0, 0);
  // Pixelated areas and magnified circles kept so far were made from the previous image.
  pixellateCache_.clear();
  magnifierCache_.clear();
  ringCache_.clear();
  updateGeometry();
  update();
}

void SKTGraphicView::setVideoSize(const QSizeF &size) {
  canvasSize_ = size;
  applyCanvasSize();
  update();
}

void SKTGraphicView::setZoomFactor(double factor) {
  // Written this way round the test also turns away NaN, which a check for factor <= 0 would let
  // through. The zoom must stay above zero because painting divides by it.
  if (!(factor > 0))
    return;
  zoom_ = factor;
  applyCanvasSize();
  // Comes after the new zoom is stored, since the editing view is placed by it.
  textEditor_.placeEditingView();
  update();
}

QSize SKTGraphicView::sizeHint() const {
  return (canvasSize_ * zoom_).toSize();
}

// The canvas keeps its size; applyCanvasSize() runs again because without a picture the widget may
// no longer claim to paint its whole area.
void SKTGraphicView::clearImage() {
  image_ = QImage();
  applyCanvasSize();
  pixellateCache_.clear();
  magnifierCache_.clear();
  ringCache_.clear();
  cleanUp();
}

// Unbinds in the same order as the destructor and for the same reason, but leaves the canvas
// usable: it can be bound again. The colours become invalid ones, meaning none is set.
void SKTGraphicView::cleanUp() {
  handleShowingTimer_.stop();
  stopEditing();
  unbindGraphics();
  unbindSelection();
  fillColor = strokeColor = fontColor = QColor();
  font.reset();
}

// ---------------------------------------------------------------------------
// Handles

void SKTGraphicView::hideHandlesMomentarily() {
  // Each call starts the half second afresh, so during a quick run of calls the handles stay
  // hidden until 500 ms after the last.
  handleShowingTimer_.start(500);
  isHidingHandles_ = true;
  invalidateHandlesOfGraphics(selectedGraphics());
}

void SKTGraphicView::unhideHandlesForTimer() {
  isHidingHandles_ = false;
  handleShowingTimer_.stop();
  invalidateHandlesOfGraphics(selectedGraphics());
}

void SKTGraphicView::hideSelectionHandles() {
  // A timer still running from hideHandlesMomentarily() would bring the handles back.
  handleShowingTimer_.stop();
  isHidingHandles_ = true;
  invalidateHandlesOfGraphics(selectedGraphics());
}

void SKTGraphicView::invalidateHandlesOfGraphics(const SKTGraphicList &list) {
  for (const auto &g : list)
    redisplay(g->drawingBounds());
}

// ---------------------------------------------------------------------------
// Drawing

void SKTGraphicView::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  painter.scale(zoom_, zoom_);
  // The event's rectangle is in widget pixels and the pass works in canvas points, so it is
  // divided by the zoom: pixel 100 at zoom 2 is point 50. The extra point on each side takes in
  // graphics that only just reach the edge.
  const QRectF dirty(QPointF(event->rect().topLeft()) / zoom_,
                     QSizeF(event->rect().size()) / zoom_);
  drawPass(painter, dirty.adjusted(-1, -1, 1, 1), false);
}

// Draws as on screen, with handles and marquee and with reports to the delegate, but through a
// painter the caller has set up: the zoom is not applied here.
void SKTGraphicView::drawRect(QPainter &painter, const QRectF &r) {
  drawPass(painter, r, false);
}

// Matching the image in one direction is enough to rule a graphic out: on an 800 by 600 image,
// drawing bounds of 800 by 200 are not eligible.
bool SKTGraphicView::isEffectEligible(const SKTGraphic &g) const {
  const QRectF d = g.drawingBounds();
  const QSizeF s = CanvasEffects::pointSize(image_);
  return d.width() != 0 && d.width() != s.width() && d.height() != 0 && d.height() != s.height();
}

void SKTGraphicView::drawPass(QPainter &painter, const QRectF &r, bool forExport) {
  // 1. Background: only the part of the image under the dirty rectangle.
  if (!image_.isNull() && image_.width() > 0 && image_.height() > 0) {
    const QSizeF s = CanvasEffects::pointSize(image_);
    const QRectF part = r.intersected(QRectF(QPointF(0, 0), s));
    if (!part.isEmpty()) {
      const double k = CanvasEffects::pixelRatio(image_);
      const QRectF source(part.topLeft() * k, part.size() * k);
      painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ != 1.0 || k != 1.0);
      // The source rectangle is in pixels whatever the image's pixel ratio,
      // so the capture is drawn from as it is, never copied.
      painter.drawImage(part, image_, source);
    }
  }

  // 2. Graphics back to front.
  const SKTGraphicList all = graphics();
  const QList<int> selected = selectionIndexes();
  const SKTGraphicPtr creating = creatingGraphic(), editing = editingGraphic();
  // Index 0 is the frontmost graphic, so drawing runs from the end of the array down. The hit
  // tests below run upwards from 0 for the same reason and meet the topmost graphic first.
  for (int i = int(all.size()) - 1; i >= 0; --i) {
    SKTGraphic &g = *all[i];
    const QRectF db = g.drawingBounds();
    // A graphic outside the dirty rectangle is skipped altogether, so the delegate hears nothing
    // about it in this pass.
    if (!db.intersects(r))
      continue;
    const bool beingEdited = all[i] == creating || all[i] == editing;
    bool showHandles = false;
    if (!forExport) {
      showHandles = !isHidingHandles_ && !beingEdited && selected.contains(i);
      if (delegate)
        delegate->graphicDrawnSelected(showHandles);
    }
    painter.save();
    // The clip holds for the effects and handles as well, so whatever a graphic paints must lie
    // within its drawing bounds. redisplay() relies on this: those bounds are all it invalidates.
    painter.setClipRect(db, Qt::IntersectClip);
    g.drawContentsInView_isBeingCreateOrEdited(painter, beingEdited);
    // The crop rectangle follows the frame while it is drawn.
    if (g.isCrop())
      crop_.takeCropRectFrom(g);
    // The effects go over the graphic's own contents and the handles over both; drawn earlier, the
    // handles could be covered by the magnified or pixelated picture.
    magnifyGraphic(painter, g);
    pixelateGraphic(painter, g);
    if (g.isWatermark() && isEffectEligible(g))
      watermarkGraphic_withRotation(painter, g, g.getRotationDegree());
    if (showHandles) {
      g.drawHandlesInView(painter);
      // Once per selection: a repaint is not a new choice of the user's.
      if (delegate && !reportedSelected_.contains(&g)) {
        // Marked before the delegate is called, so a repaint set off by that call does not report
        // the same graphic again.
        reportedSelected_.insert(&g);
        delegate->toolDidSelect(all[i]);
      }
    }
    painter.restore();
  }

  // 3. The rubber band of a marquee selection.
  const QRectF marquee = marqueeSelectionBounds();
  // isNull() holds only when width and height are both zero, so a marquee dragged along one axis
  // still shows, as a line.
  if (!forExport && !marquee.isNull()) {
    painter.save();
    // The painter is scaled by the zoom, so the width is divided by it to stay one pixel: at zoom
    // 2 the pen is 0.5 points wide.
    QPen pen(kMarqueeColor, 1.0 / zoom_);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(marquee);
    painter.restore();
  }
}

// Rendering changes the canvas too: the edit ends, the handles stay hidden until something shows
// them again, and the selection is emptied if a rotate button has been made.
QImage SKTGraphicView::imageRepresentation() {
  stopEditing();
  hideSelectionHandles();
  removeWatermarkButtonViews();
  // The result has the capture's own resolution, whatever the zoom: a canvas of 800 by 600 points
  // over an image with ratio 2 gives 1600 by 1200 pixels. Without an image the ratio is 1.
  const double k = image_.isNull() ? 1.0 : CanvasEffects::pixelRatio(image_);
  const QSize px = (canvasSize_ * k).toSize();
  QImage out(px, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.scale(k, k);
  const bool wasExporting = exporting_;
  // Tells watermarkGraphic_withRotation() to leave the rotate button alone. The former value is
  // put back afterwards rather than false, so a nested rendering does not end the outer one's
  // state.
  exporting_ = true;
  drawPass(painter, QRectF(QPointF(0, 0), canvasSize_), true);
  exporting_ = wasExporting;
  painter.end();
  // Set only once painting is over: a painter applies the ratio of the image it opens on, which on
  // top of scale(k, k) would enlarge everything twice.
  out.setDevicePixelRatio(k);
  return out;
}

// ---------------------------------------------------------------------------
// Effects

QImage SKTGraphicView::getMagnifiedImageArea_magnificationRatio(const QRectF &r,
                                                                double ratio) const {
  return CanvasEffects::magnifiedImageArea(image_, r, ratio);
}

QImage SKTGraphicView::getPixelateImageArea_factor(const QRectF &r, float factor) {
  return pixellateCache_.area(image_, r, factor);
}

// Whether `image` drawn into r shows each of its pixels on one device
// pixel: r maps to whole device pixels and to the image's pixel size.
static bool landsOnPixels(const QPainter &painter, const QRectF &r, const QImage &image) {
  const QTransform t = painter.combinedTransform();
  // Moves and scalings keep a rectangle upright; with a rotation or shear the mapped rectangle
  // would only be a box around the real shape.
  if (t.type() > QTransform::TxScale)
    return false;
  const QRectF d = t.mapRect(r);
  // Example: a 50 by 50 rectangle at (10, 10) under zoom 2 maps to 100 by 100 at (20, 20), which
  // suits a 100 by 100 image. At zoom 1.5 it is 75 by 75, whole but not the image's size, so
  // smoothing stays on.
  return d == QRectF(d.toRect()) && d.size() == QSizeF(image.size());
}

void SKTGraphicView::magnifyGraphic(QPainter &painter, SKTGraphic &g) {
  if (!g.isMagnifier() || !isEffectEligible(g))
    return;
  const QRectF b = g.bounds();
  magnifyRectGlobal_ = b;
  // The finished circle, kept until the background, the area or the ratio
  // changes.
  const QImage round = magnifierCache_.picture(&g, image_, b, g.magnificationRatio());
  if (round.isNull() || round.width() == 0 || round.height() == 0)
    return;
  painter.save();
  // A picture that lands on whole device pixels at its own size is copied
  // as it is: smoothing would change no pixel, but it takes Qt's slow,
  // thread-pooled path.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, !landsOnPixels(painter, b, round));
  painter.drawImage(b, round);
  painter.restore();
  // The outline is stroked after the picture, which would otherwise lie over it.
  if (auto path = g.bezierPathForDrawing())
    ringCache_.stroke(painter, path->path, path->pen(g.strokeColor()));
}

void SKTGraphicView::pixelateGraphic(QPainter &painter, SKTGraphic &g) {
  // A pixelate area hides what lies under it whatever its size or place:
  // it is never skipped for touching or matching the image's edges.
  if (!g.isPixelate() || image_.isNull())
    return;
  // A graphic may reach past the canvas; only the part on it is pixelated. One lying wholly
  // outside leaves an empty rectangle, and nothing is drawn.
  const QRectF r = CanvasEffects::clipToSize(g.bounds(), canvasSize_);
  pixelateRectGlobal_ = r;
  if (r.isEmpty())
    return;
  // Straight from the cached pixels: nothing is assembled on the pass.
  pixellateCache_.drawArea(painter, image_, r, float(g.pixelateSize() / 3.0));
}

void SKTGraphicView::watermarkGraphic_withRotation(QPainter &painter, SKTGraphic &g,
                                                   double degrees) {
  const QImage image = WatermarkManager::shared().getWaterMarkImageWithPath(g.getWatermarkUrl());
  if (image.isNull() || image.width() == 0 || image.height() == 0)
    return;
  CanvasEffects::drawWatermark(painter, image, g.bounds(), degrees);
  // A rendering to an image needs the watermark's pixels but must not create, move or show a
  // widget.
  if (exporting_)
    return;
  // Made when a watermark is first drawn on screen. The canvas is its parent and so deletes it;
  // later passes only move it and show or hide it.
  if (!btnRotate_) {
    btnRotate_ = new NSRotateButton(this);
    btnRotate_->delegate = this;
  }
  const QPointF c = g.bounds().center();
  // The corner is scaled with the canvas but the button stays 50 pixels wide and high. For a
  // centre of (200, 100) the corner is point (175, 75), placed at pixel (350, 150) at zoom 2.
  btnRotate_->setGeometry(QRectF((c.x() - 25) * zoom_, (c.y() - 25) * zoom_, 50, 50).toRect());
  const int i = indexOfGraphic(&g);
  btnRotate_->setVisible(i >= 0 && selectionIndexes().contains(i));
}

// The button does not say which graphic it belongs to, so the watermark is found from the button's
// corner, turned back into canvas points. The drag is ignored when the frontmost graphic there is
// no watermark, or the corner lies outside its path or, without a path, its bounds.
void SKTGraphicView::rotateImageByDegree(double degrees) {
  if (!btnRotate_)
    return;
  const QPointF o = QPointF(btnRotate_->pos()) / zoom_;
  const SKTGraphicPtr g = graphicUnderPoint(o);
  if (!g || !g->isWatermark())
    return;
  const auto path = g->graphicPath();
  const bool inside = path ? path->path.contains(o) : g->bounds().contains(o);
  if (!inside)
    return;
  // The bearing replaces the former angle; it is not added to it.
  g->setRotationDegree(degrees);
  update();
}

void SKTGraphicView::showRotateButton(bool show) {
  if (btnRotate_)
    btnRotate_->setVisible(show);
}

void SKTGraphicView::removeWatermarkButtonViews() {
  if (!btnRotate_)
    return;
  // The selection is emptied as well because each on-screen pass shows the button again for a
  // selected watermark. Without a button the selection is left alone.
  changeSelectionIndexes({});
  btnRotate_->hide();
}

void SKTGraphicView::hideRotateButtonWithoutWatermarks() {
  if (!btnRotate_)
    return;
  const SKTGraphicList all = graphics();
  if (std::none_of(all.begin(), all.end(), [](const auto &g) { return g->isWatermark(); }))
    btnRotate_->hide();
}

// ---------------------------------------------------------------------------
// Hit testing

std::optional<QPainterPath>
SKTGraphicView::tapTargetForPath(const std::optional<SKTBezierPath> &path) {
  if (!path || path->isEmpty())
    return std::nullopt;
  QPainterPathStroker stroker;
  // Thin lines get a band at least 35 points wide so that they can be hit: a line of width 4 is
  // hit up to 17.5 points from its middle, while one of width 50 keeps its own width.
  stroker.setWidth(double(std::max(35.0f, float(path->lineWidth))));
  stroker.setCapStyle(path->capStyle);
  stroker.setJoinStyle(path->joinStyle);
  return stroker.createStroke(path->path);
}

// Answers the frontmost graphic hit, or null. The three out parameters may each be null, and they
// are left untouched when nothing is hit, so callers should set them beforehand.
SKTGraphicPtr SKTGraphicView::graphicUnderPoint_index_isSelected_handle(const QPointF &p,
                                                                        int *index,
                                                                        bool *isSelected,
                                                                        int *handle) const {
  const SKTGraphicList all = graphics();
  const QList<int> selected = selectionIndexes();
  for (int i = 0; i < all.size(); ++i) {
    const SKTGraphicPtr &g = all[i];
    if (g->isHitAlongPath()) {
      const auto tap = tapTargetForPath(g->graphicPath());
      bool candidate = tap && tap->contains(p);
      if (!candidate && tap && !g->bounds().isNull()) {
        const QRectF bb = tap->boundingRect();
        // A point outside the band still counts when it shares the whole-number position of the
        // band box's top left corner: (12.9, 40.7) matches a corner at (12.6, 40.2).
        candidate = int(bb.x()) == int(p.x()) && int(bb.y()) == int(p.y());
      }
      if (!candidate)
        continue;
    } else if (g->isFreehand()) {
      continue;
    } else if (!g->drawingBounds().contains(p)) {
      continue;
    }
    // A selected graphic is taken as soon as the tests above pass, without asking for its
    // contents: its handles can lie where it has none, and the caller learns which handle was hit.
    if (selected.contains(i)) {
      if (index)
        *index = i;
      if (isSelected)
        *isSelected = true;
      if (handle)
        *handle = g->handleUnderPoint(p);
      return g;
    }
    // An unselected graphic must be hit on its contents; otherwise the search goes on to the
    // graphics behind it, so an empty spot in a frame lets the click through.
    if (g->isHitAlongPath() || g->isContentsUnderPoint(p)) {
      if (index)
        *index = i;
      if (isSelected)
        *isSelected = false;
      if (handle)
        *handle = 0;
      return g;
    }
  }
  return nullptr;
}

// A coarser test than the one above: only the drawing bounds count, so freehand graphics are found
// too, as are empty areas inside a graphic.
SKTGraphicPtr SKTGraphicView::graphicUnderPoint(const QPointF &p) const {
  for (const auto &g : graphics())
    if (g->drawingBounds().contains(p))
      return g;
  return nullptr;
}

SKTGraphicList SKTGraphicView::graphicsUnderPoint(const QPointF &p) const {
  SKTGraphicList out;
  for (const auto &g : graphics())
    if (g->drawingBounds().contains(p))
      out << g;
  return out;
}

// The indexes come out ascending, the order the selection keeps. QRectF::intersects() is false for
// a rectangle without width or height, so such a marquee finds nothing.
QList<int> SKTGraphicView::indexesOfGraphicsIntersectingRect(const QRectF &r) const {
  QList<int> out;
  const SKTGraphicList all = graphics();
  for (int i = 0; i < all.size(); ++i)
    if (all[i]->drawingBounds().intersects(r))
      out << i;
  return out;
}
