#pragma once

#include <QRect>
#include <QStyledItemDelegate>

// The parts of one gallery cell, in the cell's rectangle.
struct CellGeometry {
  QRect card;       // the whole cell
  QRect thumbnail;  // the preview area
  QRect nameLabel;  // the file name; 27 pt narrower when the tags button shows
  QRect tagsButton; // empty when the record has no tags
  static CellGeometry forRect(const QRect &cell, bool hasTags);
};

// Paints a gallery cell: the preview (or a placeholder while it loads), the
// file name, the tags button, the play badge of videos, the virus warning,
// the download progress and the highlight of a selected or hovered cell.
class GalleryCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

  // The hovered cell (outside the media tabs it is highlighted).
  void setHovered(const QModelIndex &index) { hovered_ = index; }
  QPersistentModelIndex hovered() const { return hovered_; }

  static bool isMediaTab(qint64 tab) { return tab < 3; }

private:
  QPersistentModelIndex hovered_;
};
