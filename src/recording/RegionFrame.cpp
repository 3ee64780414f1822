#include "recording/RegionFrame.h"

#include "recording/RecordingColors.h"
#include "recording/RecordingGeometry.h"

#include <QPainter>

namespace recording {

namespace {

// One strip of the frame; a film strip carries black squares.
class StripWindow : public QWidget {
public:
  StripWindow(const QRect &geometry, const QList<QRectF> &squares)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
        squares_(squares) {
    setObjectName("RecordingFrameStrip");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(geometry);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), colors::orange());
    for (const QRectF &sq : squares_) // bottom-left origin inside the strip
      p.fillRect(geometry::flip(sq, height()), Qt::black);
  }

private:
  QList<QRectF> squares_;
};

} // namespace

RegionFrame::~RegionFrame() {
  close();
}

void RegionFrame::show(const QRect &region) {
  close();
  const QRectF frame = geometry::frameAroundRegion(QRectF(region));
  // Qt's y grows downward: the strips' "bottom" lies above the region here,
  // which does not matter for four bars around it.
  const geometry::FrameStrips strips = geometry::frameStrips(frame);
  const QList<QRectF> squares = geometry::filmSquares(strips.left.height());
  leftSquares_ = rightSquares_ = int(squares.size());
  const auto add = [&](const QRectF &r, const QList<QRectF> &sq) {
    auto *w = new StripWindow(r.toAlignedRect(), sq);
    w->show();
    windows_ << w;
  };
  add(strips.left, squares);
  add(strips.right, squares);
  add(strips.bottom, {});
  add(strips.top, {});
}

void RegionFrame::close() {
  for (const QPointer<QWidget> &w : std::as_const(windows_))
    if (w)
      w->close(); // deletes itself
  windows_.clear();
  leftSquares_ = rightSquares_ = 0;
}

QList<QWidget *> RegionFrame::windows() const {
  QList<QWidget *> list;
  for (const QPointer<QWidget> &w : windows_)
    if (w)
      list << w.data();
  return list;
}

} // namespace recording
