/*
 * Index arithmetic on the shared frames keeps the selected index in step with removals and moves.
 * The size and duration totals are summed afresh on each call, so they follow a changed duration
 * without any notice.
 */
#include "output/maker/GifFrameList.h"

GifFramePtr GifFrameList::at(int index) const {
  return index >= 0 && index < frames_.size() ? frames_.at(index) : nullptr;
}

int GifFrameList::indexOf(const GifGraphicsModel *frame) const {
  for (int i = 0; i < frames_.size(); ++i)
    if (frames_.at(i).get() == frame)
      return i;
  return -1;
}

// Null frames and frames without a picture are dropped, so the other methods can use entries
// unchecked.
void GifFrameList::append(const QList<GifFramePtr> &frames) {
  for (const GifFramePtr &frame : frames)
    if (frame && !frame->imageGif.isNull())
      frames_.append(frame);
}

int GifFrameList::moveFrame(int from, int dropRow) {
  if (from < 0 || from >= frames_.size() || dropRow < 0 || dropRow > frames_.size())
    return -1;
  const GifFramePtr moving = frames_.at(from);
  int landed;
  // Moving down inserts first, so dropRow needs no correction: A B C D with from 0 and dropRow 3
  // becomes B C A D, and A lands at 2.
  if (from < dropRow) {
    frames_.insert(dropRow, moving);
    frames_.removeAt(from);
    landed = dropRow - 1;
  } else {
    frames_.removeAt(from);
    frames_.insert(dropRow, moving);
    landed = dropRow;
  }
  selected_ = from;
  return landed;
}

int GifFrameList::removeAt(int index) {
  if (index < 0 || index >= frames_.size())
    return selected_;
  frames_.removeAt(index);
  if (frames_.isEmpty())
    selected_ = -1;
  else
    selected_ = index >= frames_.size() ? int(frames_.size()) - 1 : index;
  return selected_;
}

qint64 GifFrameList::totalDuration() const {
  qint64 total = 0;
  for (const GifFramePtr &frame : frames_)
    total += frame->duration();
  return total;
}

double GifFrameList::totalMegabytes() const {
  double total = 0;
  for (const GifFramePtr &frame : frames_)
    total += double(frame->byteSize()) / 1000.0 / 1000.0;
  return total;
}

QString GifFrameList::totalsText() const {
  return QStringLiteral("Total Frames: %1  |  Total Duration: %2 secs")
      .arg(frames_.size())
      .arg(totalDuration());
}
