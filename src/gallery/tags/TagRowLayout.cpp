/*
 * Computes the wrapped rows shared by the tag editor and the tag viewer. place() works on sizes
 * alone, placeChips() applies its frames to the widgets, and callers size the container from the
 * returned contentHeight.
 */
#include "gallery/tags/TagRowLayout.h"

#include "gallery/tags/TagView.h"
#include "ui/FixedGround.h"
#include "ui/OverlayScroller.h"

#include <QScrollArea>

#include <algorithm>
#include <cmath>

// With 6 between chips, a last chip at x 5 and 40 wide, width 200 and reserve 10, up to 139 fits:
// 6 + 45 + 139 = 190.
bool TagRowLayout::fitsAfter(const QRect &last, int w, int width, int reserve) const {
  const int right = last.isNull() ? 5 : last.x() + last.width();
  return interitemSpacing + right + w <= width - reserve;
}

TagRowLayout::Result TagRowLayout::place(const QList<QSize> &chips, int width) const {
  Result r;
  const int rowStep = chipHeight + int(std::lround(lineSpacing));
  int y = 5;
  int rows = 0;
  QRect prev; // null: nothing placed yet
  for (const QSize &chip : chips) {
    QRect f(0, 0, chip.width(), chipHeight);
    if (rows > 0 && fitsAfter(prev, chip.width(), width, 10)) {
      f.moveTo(prev.x() + prev.width() + int(std::lround(interitemSpacing)), y);
    } else {
      if (rows > 0)
        y += rowStep;
      ++rows;
      f.moveTo(5, y);
      // Only the first chip of a row can need cutting, since the others passed fitsAfter(); the
      // inner max keeps widths under 10 from going negative.
      f.setWidth(std::min(chip.width(), std::max(0, width - 10)));
    }
    r.frames.append(f);
    prev = f;
  }
  r.last = prev;
  const int gap = int(std::lround(lineSpacing));
  // Three rows with a gap of 5 give 10 + 72 + 10 = 92.
  r.contentHeight = rows == 0 ? 0 : 10 + rows * chipHeight + (rows - 1) * gap;
  return r;
}

TagRowLayout::Result TagRowLayout::placeChips(const QList<TagView *> &chips, int width) const {
  QList<QSize> sizes;
  for (TagView *chip : chips)
    sizes.append(chip->size());
  const Result placed = place(sizes, width);
  for (int i = 0; i < chips.size(); ++i)
    chips[i]->setGeometry(placed.frames[i]);
  return placed;
}

QScrollArea *TagRowLayout::makeScrollArea(QWidget *owner, QWidget **container) {
  auto *scroll = new QScrollArea(owner);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBar(new OverlayScroller(scroll));
  *container = new QWidget;
  ui::holdGround(*container, Qt::white);
  // The scroll area takes ownership of the container but does not resize it, so callers must do
  // that after each layout.
  scroll->setWidget(*container);
  return scroll;
}

int TagRowLayout::rowWidth(const QWidget *owner, int minimum) {
  // The viewport follows the scroll area's size only later: use the owner's.
  return std::max(minimum, owner->width() - 2 - OverlayScroller::scrollerWidth());
}
