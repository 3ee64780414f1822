#pragma once

#include "output/maker/GifGraphicsModel.h"

#include <QList>
#include <QString>

// The maker's frames in output order and which one the canvas shows. Only
// list arithmetic lives here; the maker stores the canvas into the shown
// frame before it asks for any change (see GifMaker).
class GifFrameList {
public:
  int count() const { return int(frames_.size()); }
  bool isEmpty() const { return frames_.isEmpty(); }
  const QList<GifFramePtr> &frames() const { return frames_; }
  GifFramePtr at(int index) const;
  int indexOf(const GifGraphicsModel *frame) const;

  // The frame the canvas shows: 0 before any frame exists, -1 once the
  // list has been emptied.
  int selectedIndex() const { return selected_; }
  GifFramePtr selectedFrame() const { return at(selected_); }
  void setSelectedIndex(int index) { selected_ = index; }

  void append(const QList<GifFramePtr> &frames);

  // Drag reorder: the frame at `from` dropped above row `dropRow` (0..count).
  // Returns the index the frame ends at, or -1 when `from` or `dropRow` is
  // out of range. The selected index becomes `from`: the frame that moved
  // into the dragged row's place is shown next.
  int moveFrame(int from, int dropRow);

  // Removes the frame at `index`. Returns the index selected afterwards:
  // the frame that moved into its place, the new last frame when the last
  // one went, -1 when the list is now empty (or the index was invalid and
  // nothing changed: the selection is returned unchanged).
  int removeAt(int index);

  qint64 totalDuration() const;
  // The size total in millions of bytes (bytes / 1000 / 1000).
  double totalMegabytes() const;
  // "Total Frames: 3  |  Total Duration: 6 secs"
  QString totalsText() const;

private:
  QList<GifFramePtr> frames_;
  int selected_ = 0;
};
