#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace recording {

// The orange frame with its two film strips around the region being
// recorded: four small windows just outside the region (20 wide at the
// sides, 3 high above and below), so the frame never shows in the movie.
class RegionFrame {
public:
  RegionFrame() = default;
  ~RegionFrame();
  RegionFrame(const RegionFrame &) = delete;
  RegionFrame &operator=(const RegionFrame &) = delete;

  // region: global Qt coordinates of the recorded area.
  void show(const QRect &region);
  void close();
  bool isShown() const { return !windows_.isEmpty(); }
  // Squares of the left and right strips.
  int leftSquares() const { return leftSquares_; }
  int rightSquares() const { return rightSquares_; }
  QList<QWidget *> windows() const;

private:
  QList<QPointer<QWidget>> windows_;
  int leftSquares_ = 0, rightSquares_ = 0;
};

} // namespace recording
