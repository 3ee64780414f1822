/*
 * Computes where headers and cells sit, in content coordinates, without touching any widget.
 * prepare stacks the sections and stores their edges; the other methods derive frames from those
 * edges and the column count on demand. Queries first find the section by binary search and then
 * the row by division, so their cost does not grow with the cells out of sight. The public sizes
 * are read at both stages, so prepare must run again after changing one.
 */
#include "gallery/view/StickyHeaderFlowLayout.h"

#include <algorithm>
#include <cmath>

void StickyHeaderFlowLayout::prepare(const QList<int> &itemCounts, double width) {
  width_ = width;
  const double usable = width - sectionInset.left() - sectionInset.right();
  // A row of n cells has n - 1 gaps, so one gap is added to the width before dividing. At width
  // 700 this is (690 + 10) / 165, rounded down to 4 columns. At least one column is kept in a
  // narrow view, as the row count divides by it.
  columns_ = std::max(
      1, int(std::floor((usable + interitemSpacing) / (itemSize.width() + interitemSpacing))));
  sections_.clear();
  sections_.reserve(itemCounts.size());
  double y = 0;
  for (int count : itemCounts) {
    Section s;
    s.top = y;
    s.count = std::max(0, count);
    s.itemsTop = y + headerHeight + sectionInset.top();
    // Rounds up: 10 cells in 4 columns make 3 rows, 3 * 170 + 2 * 10 = 530 high. A first section
    // like this has its cells from 35 to 565 and ends at 570, where the next one starts. An empty
    // section still takes 40 for header and insets.
    const int rows = (s.count + columns_ - 1) / columns_;
    const double rowsHeight = rows == 0 ? 0 : rows * itemSize.height() + (rows - 1) * lineSpacing;
    s.bottom = s.itemsTop + rowsHeight + sectionInset.bottom();
    y = s.bottom;
    sections_.append(s);
  }
  contentHeight_ = y;
}

int StickyHeaderFlowLayout::itemCount(int section) const {
  return section >= 0 && section < sections_.size() ? sections_[section].count : 0;
}

QRectF StickyHeaderFlowLayout::itemFrame(int section, int item) const {
  if (section < 0 || section >= sections_.size() || item < 0 || item >= sections_[section].count)
    return {};
  const Section &s = sections_[section];
  // With 4 columns, item 6 lands in row 1, column 2, so its x is 5 + 2 * 165 = 335.
  const int row = item / columns_;
  const int col = item % columns_;
  return {sectionInset.left() + col * (itemSize.width() + interitemSpacing),
          s.itemsTop + row * (itemSize.height() + lineSpacing), itemSize.width(),
          itemSize.height()};
}

QRectF StickyHeaderFlowLayout::headerFrame(int section) const {
  if (section < 0 || section >= sections_.size())
    return {};
  return {0, sections_[section].top, width_, headerHeight};
}

QRectF StickyHeaderFlowLayout::pinnedHeaderFrame(int section, double offset) const {
  QRectF frame = headerFrame(section);
  if (frame.isNull())
    return frame;
  const int n = sections_[section].count;
  const QRectF first = n > 0 ? itemFrame(section, 0) : QRectF();
  const QRectF last = n > 0 ? itemFrame(section, n - 1) : QRectF();
  const float h = float(frame.height());
  // The header follows the offset but stays between its own place and the last row's bottom. With
  // cells from 35 to 565, offset 200 puts it at 200, while offset 550 stops it at 530, so 20 of
  // its 35 are pushed out. An empty section has null frames, which gives -35, above the content.
  const float y =
      std::min(std::max(float(first.top()) - h, float(offset)), float(last.bottom()) - h);
  frame.moveTop(y);
  return frame;
}

// Every section is at least as tall as its header, so the bottoms ascend and can be searched by
// halves. A y equal to a bottom belongs to the next section; past the end the answer is the
// section count.
int StickyHeaderFlowLayout::firstSectionBelow(double y) const {
  // The first section whose bottom lies below y.
  const auto it = std::upper_bound(sections_.begin(), sections_.end(), y,
                                   [](double value, const Section &s) { return value < s.bottom; });
  return int(it - sections_.begin());
}

QList<LayoutAttributes>
StickyHeaderFlowLayout::layoutAttributesForElementsInRect(const QRectF &rect, double offset) const {
  QList<LayoutAttributes> answer;
  QList<int> withItems;
  const double rowStep = itemSize.height() + lineSpacing;
  for (int si = firstSectionBelow(rect.top()); si < sections_.size(); ++si) {
    const Section &s = sections_[si];
    if (s.top >= rect.bottom())
      break;
    if (s.count == 0) {
      if (headerFrame(si).intersects(rect))
        withItems.append(si); // placed out of sight, as a day without cells has no row
      continue;
    }
    const int rows = (s.count + columns_ - 1) / columns_;
    // Division only narrows the rows down. At a top of 210 and itemsTop 35 it gives row 0, whose
    // cells end at 205, so the intersection test below still has to drop them. A rectangle ending
    // above the cells gives a negative last row and the loop does not run.
    const int firstRow = std::max(0, int(std::floor((rect.top() - s.itemsTop) / rowStep)));
    const int lastRow = std::min(rows - 1, int(std::floor((rect.bottom() - s.itemsTop) / rowStep)));
    bool any = false;
    for (int row = firstRow; row <= lastRow; ++row)
      for (int col = 0; col < columns_; ++col) {
        const int item = row * columns_ + col;
        if (item >= s.count)
          break;
        const QRectF f = itemFrame(si, item);
        if (!f.intersects(rect))
          continue;
        answer.append({LayoutAttributes::Kind::Item, si, item, f, 0});
        any = true;
      }
    if (any || headerFrame(si).intersects(rect))
      withItems.append(si);
  }
  // Every day with a visible cell shows its header, even when the header's
  // own place has scrolled out of the rectangle.
  for (int si : withItems)
    answer.append({LayoutAttributes::Kind::Header, si, 0, pinnedHeaderFrame(si, offset), 99});
  return answer;
}

std::optional<StickyHeaderFlowLayout::Position>
StickyHeaderFlowLayout::itemAt(const QPointF &point) const {
  const int si = firstSectionBelow(point.y());
  if (si >= sections_.size())
    return std::nullopt;
  const Section &s = sections_[si];
  if (point.y() < s.itemsTop || s.count == 0)
    return std::nullopt;
  const double rowStep = itemSize.height() + lineSpacing;
  const int row = int(std::floor((point.y() - s.itemsTop) / rowStep));
  const int col =
      int(std::floor((point.x() - sectionInset.left()) / (itemSize.width() + interitemSpacing)));
  // A column past the last one would yield the number of a cell in the next row, so it is rejected
  // before the number is formed.
  if (col < 0 || col >= columns_)
    return std::nullopt;
  const int item = row * columns_ + col;
  // The frame test rejects points in the gaps between cells, which the division assigns to the
  // cell before the gap.
  if (item < 0 || item >= s.count || !itemFrame(si, item).contains(point))
    return std::nullopt;
  return Position{si, item};
}
