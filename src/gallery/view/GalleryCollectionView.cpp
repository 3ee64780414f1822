/*
 * Connects the files model, the flow layout and the delegate into a scrolling grid. Changes to the
 * model's rows or to the widget's size lead to relayout, which feeds the section counts to the
 * layout and then sets the scroll range from the resulting height. Painting and hit testing both
 * ask that layout, which works in content coordinates; subtracting verticalOffset gives viewport
 * coordinates. Mouse events are turned into signals and a hovered index, without the base class's
 * own selection handling.
 */
#include "gallery/view/GalleryCollectionView.h"

#include "gallery/view/GalleryCellDelegate.h"
#include "gallery/view/GalleryFilesModel.h"
#include "ui/ColorManager.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

GalleryCollectionView::GalleryCollectionView(QWidget *parent)
    : QAbstractItemView(parent), delegate_(new GalleryCellDelegate(this)) {
  setItemDelegate(delegate_);
  setSelectionMode(NoSelection);
  setEditTriggers(NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(ScrollPerPixel);
  setFrameShape(QFrame::NoFrame);
  // Without tracking, move events come only while a button is down and the hover highlight would
  // not follow the mouse.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  setAcceptDrops(false);
  viewport()->setAcceptDrops(false);
  // This also fires when a shrinking range clamps the value, not just when the user scrolls.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit scrolled(); });
}

void GalleryCollectionView::setFilesModel(GalleryFilesModel *model) {
  // Set before setModel, because the base class calls the virtual reset from there, and that runs
  // relayout on model_.
  model_ = model;
  setModel(model);
  if (model) {
    connect(model, &QAbstractItemModel::modelReset, this, &GalleryCollectionView::relayout);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &GalleryCollectionView::relayout);
  }
  relayout();
}

void GalleryCollectionView::reset() {
  QAbstractItemView::reset();
  relayout();
}

void GalleryCollectionView::rowsInserted(const QModelIndex &parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  relayout();
}

// The position of a count in the list is its section number, so empty days are passed on as zeros.
// The layout must be prepared before updateGeometries, which reads the new content height. If the
// new range makes a scroll bar appear and narrow the viewport, resizeEvent leads back here with
// the new width.
void GalleryCollectionView::relayout() {
  QList<int> counts;
  if (model_) {
    counts.reserve(model_->sections().size());
    for (const FileSection &s : model_->sections())
      counts.append(int(s.records.size()));
  }
  layout_.prepare(counts, viewport()->width());
  updateGeometries();
  viewport()->update();
}

int GalleryCollectionView::contentHeight() const {
  return int(std::ceil(layout_.contentHeight()));
}

void GalleryCollectionView::updateGeometries() {
  const int page = viewport()->height();
  verticalScrollBar()->setPageStep(page);
  verticalScrollBar()->setSingleStep(30);
  // With 1000 of content and a viewport of 600 the value runs from 0 to 400; content that fits
  // gives the range 0 to 0.
  verticalScrollBar()->setRange(0, std::max(0, contentHeight() - page));
  QAbstractItemView::updateGeometries();
}

void GalleryCollectionView::resizeEvent(QResizeEvent *event) {
  QAbstractItemView::resizeEvent(event);
  relayout();
}

int GalleryCollectionView::verticalOffset() const {
  return verticalScrollBar()->value();
}

// Pinned headers do not move along with the cells, so the viewport is repainted in full instead of
// shifting the old picture.
void GalleryCollectionView::scrollContentsBy(int, int) {
  viewport()->update();
}

// An internal id of 0 marks a day row; a record carries its section number plus one, which is
// undone here.
QRect GalleryCollectionView::cellRect(const QModelIndex &index) const {
  if (!index.isValid() || index.internalId() == 0)
    return {};
  const QRectF f = layout_.itemFrame(int(index.internalId()) - 1, index.row());
  return f.isNull() ? QRect() : f.toRect().translated(0, -verticalOffset());
}

QRect GalleryCollectionView::tagsButtonRect(const QModelIndex &index) const {
  const FilesPtr r = model_ ? model_->record(index) : nullptr;
  if (!r)
    return {};
  // With no tags the button's rectangle is empty and contains no point, so callers need no check
  // of their own.
  return CellGeometry::forRect(cellRect(index), !r->m_tags.isEmpty()).tagsButton;
}

QRect GalleryCollectionView::headerRect(int section) const {
  const QRectF f = layout_.pinnedHeaderFrame(section, verticalOffset());
  return f.isNull() ? QRect() : f.toRect().translated(0, -verticalOffset());
}

QRect GalleryCollectionView::visualRect(const QModelIndex &index) const {
  if (index.isValid() && index.internalId() == 0)
    return headerRect(index.row());
  return cellRect(index);
}

QModelIndex GalleryCollectionView::cellAt(const QPoint &p) const {
  if (!model_)
    return {};
  const double offset = verticalOffset();
  // The layout is asked in content coordinates, while the header test below stays in viewport
  // coordinates. Testing the header of the found section is enough, as a pinned header does not
  // leave its own section's span.
  const auto pos = layout_.itemAt(QPointF(p.x(), p.y() + offset));
  if (!pos)
    return {};
  // A pinned header lies over the cells that scroll under it.
  if (headerRect(pos->section).contains(p))
    return {};
  return model_->indexOf(pos->section, pos->item);
}

QModelIndex GalleryCollectionView::indexAt(const QPoint &point) const {
  return cellAt(point);
}

void GalleryCollectionView::scrollTo(const QModelIndex &index, ScrollHint) {
  const QRect r = cellRect(index);
  if (r.isNull())
    return;
  // The strip under the pinned header counts as hidden. A cell whose top is at 20 moves the value
  // by 20 - 35 = -15, which brings its top to 35, just below the header.
  if (r.top() - layout_.headerHeight < 0)
    verticalScrollBar()->setValue(verticalOffset() + r.top() - int(layout_.headerHeight));
  else if (r.bottom() > viewport()->height())
    verticalScrollBar()->setValue(verticalOffset() + r.bottom() - viewport()->height());
}

void GalleryCollectionView::scrollToTop() {
  verticalScrollBar()->setValue(0);
}

// With 1000 of content and a viewport of 600, an offset of 397 counts as the bottom and 396 does
// not. Content shorter than the viewport counts as scrolled to the bottom from the start.
bool GalleryCollectionView::isScrolledToBottom() const {
  const int bottom = verticalOffset() + viewport()->height();
  return bottom > contentHeight() - 2 - 2;
}

QModelIndex GalleryCollectionView::moveCursor(CursorAction, Qt::KeyboardModifiers) {
  return {};
}

// Needs model_ to be set, which paintEvent checks first. In a frame 35 high the text is centred in
// rows 0 to 30 and the line lies in row 31, so the two stay apart.
void GalleryCollectionView::paintHeader(QPainter &p, int section, const QRect &frame) const {
  const bool dark = NSApplication::rsIsDarkMode();
  p.fillRect(frame, ColorManager::colorGalleryTableBackground());
  QFont f = font();
  f.setPixelSize(13);
  f.setBold(true);
  p.setFont(f);
  p.setPen(dark ? QColor(235, 235, 235) : QColor(51, 51, 51));
  p.drawText(frame.adjusted(10, 0, -10, -4), Qt::AlignVCenter | Qt::AlignLeft,
             model_->index(section, 0).data().toString());
  QColor line(232, 78, 19);
  line.setAlphaF(0.6f);
  p.fillRect(QRect(frame.left() + 8, frame.bottom() - 3, frame.width() - 16, 1), line);
}

void GalleryCollectionView::paintEvent(QPaintEvent *event) {
  QPainter p(viewport());
  p.fillRect(event->rect(), ColorManager::colorGalleryTableBackground());
  if (!model_)
    return;
  const double offset = verticalOffset();
  const QRectF visible(0, offset, viewport()->width(), viewport()->height());
  // The whole viewport is queried, and the loop then drops cells outside the dirty area. Skipped
  // cells are not asked for their data, so they request no preview either.
  const QList<LayoutAttributes> attrs = layout_.layoutAttributesForElementsInRect(visible, offset);
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  for (const LayoutAttributes &a : attrs) {
    if (a.kind != LayoutAttributes::Kind::Item)
      continue;
    option.rect = a.frame.toRect().translated(0, -int(offset));
    if (!option.rect.intersects(event->rect()))
      continue;
    delegate_->paint(&p, option, model_->indexOf(a.section, a.item));
  }
  // Headers take a second pass so that they cover the cells scrolled under them; the order of the
  // passes does this, not zIndex.
  for (const LayoutAttributes &a : attrs)
    if (a.kind == LayoutAttributes::Kind::Header)
      paintHeader(p, a.section, a.frame.toRect().translated(0, -int(offset)));
}

void GalleryCollectionView::mousePressEvent(QMouseEvent *event) {
  const QPoint at = event->position().toPoint();
  const QModelIndex index = cellAt(at);
  if (!index.isValid())
    return;
  // Only the left button reaches the tags button; other buttons pressed there are reported as a
  // press on the cell.
  if (event->button() == Qt::LeftButton && tagsButtonRect(index).contains(at)) {
    emit tagsButtonPressed(index);
    return;
  }
  emit cellPressed(index, event->button(), 1);
}

// Qt delivers an ordinary press first, so a double click on a cell is reported with count 1 and
// then with count 2.
void GalleryCollectionView::mouseDoubleClickEvent(QMouseEvent *event) {
  const QModelIndex index = cellAt(event->position().toPoint());
  if (index.isValid() && event->button() == Qt::LeftButton)
    emit cellPressed(index, event->button(), 2);
}

// Left empty so that the base class does not emit clicked or activated; presses alone drive the
// gallery.
void GalleryCollectionView::mouseReleaseEvent(QMouseEvent *) {}

void GalleryCollectionView::mouseMoveEvent(QMouseEvent *event) {
  const QModelIndex index = cellAt(event->position().toPoint());
  // Repaints only when the hovered cell changes, not on every move. Over a gap or a header the
  // index is invalid, which clears the highlight.
  if (QPersistentModelIndex(index) != delegate_->hovered()) {
    delegate_->setHovered(index);
    viewport()->update();
  }
}

void GalleryCollectionView::leaveEvent(QEvent *event) {
  delegate_->setHovered(QModelIndex());
  viewport()->update();
  QAbstractItemView::leaveEvent(event);
}
