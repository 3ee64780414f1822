#pragma once

#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where a thing of the gallery's grid sits: a cell or a day header.
struct LayoutAttributes {
  enum class Kind { Item, Header };
  Kind kind = Kind::Item;
  int section = 0;
  int item = 0;
  QRectF frame;
  int zIndex = 0;
};

// The gallery's flow layout: per day a header the full width of the view,
// then the day's cells in rows, left to right. Each day's header stays
// pinned to the top of the visible area while the day's cells scroll under
// it and is pushed up by the next day once the day's last row passes.
class StickyHeaderFlowLayout {
public:
  QSizeF itemSize{155, 170};
  QMarginsF sectionInset{5, 0, 5, 5}; // left, top, right, bottom
  double headerHeight = 35;
  double interitemSpacing = 10;
  double lineSpacing = 10;

  // Lays out sections with these item counts in a view this wide.
  void prepare(const QList<int> &itemCounts, double width);

  double contentHeight() const { return contentHeight_; }
  int columns() const { return columns_; }
  int sectionCount() const { return int(sections_.size()); }
  int itemCount(int section) const;

  // Frames as the flow places them (headers unpinned); a null rectangle
  // for a position that does not exist.
  QRectF itemFrame(int section, int item) const;
  QRectF headerFrame(int section) const;

  // Everything that shows in rect with the top of the visible area at
  // offset: the cells in it, and the header of every day with a cell in it
  // (pinned, above the cells).
  QList<LayoutAttributes> layoutAttributesForElementsInRect(const QRectF &rect,
                                                            double offset) const;
  // The pinned frame of a day's header for the visible top at offset.
  QRectF pinnedHeaderFrame(int section, double offset) const;

  struct Position {
    int section;
    int item;
  };
  // The cell under the point (content coordinates), if any.
  std::optional<Position> itemAt(const QPointF &point) const;

private:
  struct Section {
    double top = 0;      // header's top
    double itemsTop = 0; // first row's top
    double bottom = 0;   // after the bottom inset
    int count = 0;
  };
  int firstSectionBelow(double y) const;

  QList<Section> sections_;
  double width_ = 0;
  double contentHeight_ = 0;
  int columns_ = 1;
};
