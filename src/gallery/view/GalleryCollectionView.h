#pragma once

#include "gallery/view/StickyHeaderFlowLayout.h"

#include <QAbstractItemView>

class GalleryCellDelegate;
class GalleryFilesModel;

// The gallery's grid: a view over the two-level files model that lays the
// days out with the sticky-header flow layout and paints only what is on
// screen. It reports presses, double clicks and the tags button; what they
// do is the gallery's.
class GalleryCollectionView : public QAbstractItemView {
  Q_OBJECT
public:
  explicit GalleryCollectionView(QWidget *parent = nullptr);

  void setFilesModel(GalleryFilesModel *model);
  GalleryFilesModel *filesModel() const { return model_; }
  GalleryCellDelegate *cellDelegate() const { return delegate_; }
  const StickyHeaderFlowLayout &flowLayout() const { return layout_; }

  // Frames in viewport coordinates.
  QRect cellRect(const QModelIndex &index) const;
  QRect tagsButtonRect(const QModelIndex &index) const;
  // The header's pinned frame in viewport coordinates.
  QRect headerRect(int section) const;
  // The cell under a viewport point, not hidden by a day header.
  QModelIndex cellAt(const QPoint &viewportPoint) const;
  void scrollToTop();
  // Whether the visible bottom has passed the content's end less 4 pt.
  bool isScrolledToBottom() const;
  int contentHeight() const;
  // Relays the layout now (tests, first paint).
  void relayout();

  // QAbstractItemView
  QRect visualRect(const QModelIndex &index) const override;
  void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint &point) const override;

signals:
  void cellPressed(const QModelIndex &index, Qt::MouseButton button, int clickCount);
  void tagsButtonPressed(const QModelIndex &index);
  void scrolled();

protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override { return 0; }
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex &) const override { return false; }
  void setSelection(const QRect &, QItemSelectionModel::SelectionFlags) override {}
  QRegion visualRegionForSelection(const QItemSelection &) const override { return {}; }
  void updateGeometries() override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void rowsInserted(const QModelIndex &parent, int start, int end) override;
  void reset() override;

private:
  void paintHeader(QPainter &p, int section, const QRect &frame) const;

  GalleryFilesModel *model_ = nullptr;
  GalleryCellDelegate *delegate_;
  StickyHeaderFlowLayout layout_;
};
