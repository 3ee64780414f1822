#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

#include <QScreen>

namespace platform {

class RegionSelectionOverlay;

// One frozen screen: a borderless window over the whole screen that shows
// the picture taken before the selection started, dimmed outside the region
// being dragged.
class RegionSelectionScreen : public QWidget {
  Q_OBJECT
public:
  RegionSelectionScreen(RegionSelectionOverlay *owner, QScreen *screen, const QImage &frozen);

  QScreen *targetScreen() const { return screen_; }
  const QImage &frozen() const { return frozen_; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  RegionSelectionOverlay *owner_;
  QPointer<QScreen> screen_;
  QImage frozen_;
  void tryGrabKeyboard(int attemptsLeft);
  bool grabbedInput_ = false;
};

// The region selection over every screen. Asynchronous: start() returns at
// once and the completion runs when the user releases the mouse (the region,
// cut from the frozen picture) or cancels (a null image). The object
// deletes itself afterwards.
class RegionSelectionOverlay : public QObject {
  Q_OBJECT
public:
  using Completion = std::function<void(const QImage &)>;

  // Drags shorter than this (in points) count as a click and cancel.
  static constexpr int kMinimumDrag = 3;

  using ScreenGrab = std::function<QImage(QScreen *screen)>;
  // grabScreen takes the frozen picture of each screen.
  explicit RegionSelectionOverlay(ScreenGrab grabScreen, QObject *parent = nullptr);
  ~RegionSelectionOverlay() override;

  void start(Completion done);
  void cancel();

  // The region being dragged, in global points; empty while none is.
  QRect selection() const;
  bool dragging() const { return dragging_; }

  // The pixels of a frozen screen picture under a rectangle of the screen
  // given in points (local to the screen): what a selection captures.
  static QRect pixelRect(const QRect &local, qreal devicePixelRatio);
  // The overlay's size tag for a capture of that many pixels: "1000 × 600".
  static QString sizeLabel(const QSize &pixels);

private:
  friend class RegionSelectionScreen;
  void press(RegionSelectionScreen *screen, const QPoint &global);
  void move(const QPoint &global);
  void release(const QPoint &global);
  void finish(const QImage &image);
  void repaintAll();

  std::vector<QPointer<RegionSelectionScreen>> screens_;
  Completion done_;
  ScreenGrab grabScreen_;
  bool dragging_ = false;
  bool finished_ = false;
  QPoint anchor_, current_;
  QPointer<RegionSelectionScreen> pressed_;
};

} // namespace platform
