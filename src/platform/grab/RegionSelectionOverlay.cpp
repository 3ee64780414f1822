/*
 * Lets the user drag out a region over still pictures of the screens and returns the pixels under
 * it. start() takes the pictures and opens one window for each; the windows pass mouse and Escape
 * events to the overlay, which holds the drag in global points and has them all repainted as it
 * changes. A release cuts the region from the picture of the screen where the drag began, and a
 * cancel yields a null image. Both end in finish(), which closes the windows, schedules the
 * overlay's deletion and runs the completion.
 */
#include "platform/grab/RegionSelectionOverlay.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace platform {

namespace {
const QColor kBrandOrange(232, 78, 19);

// The far corner is exclusive, while QRect's bottom-right is inclusive, hence the - 1: a drag from
// (10, 10) to (14, 12) in either direction is 4 wide and 2 high, and one with no movement is
// empty.
QRect normalizedRect(const QPoint &a, const QPoint &b) {
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}
} // namespace

RegionSelectionScreen::RegionSelectionScreen(RegionSelectionOverlay *owner, QScreen *screen,
                                             const QImage &frozen)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::Tool),
      owner_(owner), screen_(screen), frozen_(frozen) {
  setAttribute(Qt::WA_DeleteOnClose);
  // paintEvent() covers the whole window with the picture, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  setFocusPolicy(Qt::StrongFocus);
  setScreen(screen);
  setGeometry(screen->geometry());
}

void RegionSelectionScreen::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // The window manager is bypassed, so take the keyboard ourselves for Escape.
  QTimer::singleShot(0, this, [this] { tryGrabKeyboard(50); });
}

void RegionSelectionScreen::tryGrabKeyboard(int attemptsLeft) {
  // Ends the chain of retries once the grab is held or the window has been closed.
  if (grabbedInput_ || !isVisible())
    return;
  // The X server refuses a grab until the window is mapped: try again
  // shortly rather than leave Escape without effect.
  QWindow *handle = windowHandle();
  if (handle && handle->setKeyboardGrabEnabled(true)) {
    activateWindow();
    grabKeyboard();
    grabbedInput_ = true;
    return;
  }
  // Starting from 50, the retries 20 ms apart go on for about one second before the window gives
  // up.
  if (attemptsLeft > 0)
    QTimer::singleShot(20, this, [this, attemptsLeft] { tryGrabKeyboard(attemptsLeft - 1); });
}

void RegionSelectionScreen::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.drawImage(rect(), frozen_);
  // The selection is in global points; this gives the part on this screen, in window coordinates.
  // On the other screens it is empty, so they stay fully dimmed.
  const QRect sel = owner_->selection().intersected(geometry()).translated(-geometry().topLeft());
  QRegion shade(rect());
  if (!sel.isEmpty())
    shade -= QRegion(sel);
  p.setClipRegion(shade);
  p.fillRect(rect(), QColor(0, 0, 0, 90));
  p.setClipping(false);
  if (!sel.isEmpty()) {
    p.setPen(QPen(kBrandOrange, 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is shrunk
    // to stay inside the selection.
    p.drawRect(sel.adjusted(0, 0, -1, -1));
    // The size the capture will have: pixels, not points (twice as many
    // each way on a 2x screen).
    const QSize pixels = RegionSelectionOverlay::pixelRect(sel, frozen_.devicePixelRatio())
                             .intersected(frozen_.rect())
                             .size();
    const QString label = RegionSelectionOverlay::sizeLabel(pixels);
    QRect text = p.fontMetrics().boundingRect(label).adjusted(-4, -2, 4, 2);
    // The tag goes under the selection, or above it when it would leave the window there.
    text.moveTopLeft(sel.bottomLeft() + QPoint(0, 4));
    if (!rect().contains(text))
      text.moveBottomLeft(sel.topLeft() - QPoint(0, 4));
    p.fillRect(text, kBrandOrange);
    p.setPen(Qt::white);
    p.drawText(text, Qt::AlignCenter, label);
  }
}

void RegionSelectionScreen::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton)
    owner_->press(this, event->globalPosition().toPoint());
  else if (event->button() == Qt::RightButton)
    owner_->cancel();
}

void RegionSelectionScreen::mouseMoveEvent(QMouseEvent *event) {
  // Global points are used because the window that took the press keeps getting the moves after
  // the pointer has left it. Moves without a button held come here too, through mouse tracking,
  // and the overlay ignores them.
  owner_->move(event->globalPosition().toPoint());
}

void RegionSelectionScreen::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton)
    owner_->release(event->globalPosition().toPoint());
}

void RegionSelectionScreen::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape)
    owner_->cancel();
  else
    QWidget::keyPressEvent(event);
}

RegionSelectionOverlay::RegionSelectionOverlay(ScreenGrab grabScreen, QObject *parent)
    : QObject(parent), grabScreen_(std::move(grabScreen)) {}

RegionSelectionOverlay::~RegionSelectionOverlay() {
  for (auto &s : screens_)
    if (s)
      s->close();
}

void RegionSelectionOverlay::start(Completion done) {
  done_ = std::move(done);
  // Freeze every screen first, then cover them.
  for (QScreen *screen : QGuiApplication::screens()) {
    // No window may be shown during this loop, or it could appear in the picture of a screen
    // grabbed later. A screen that gives no picture gets no window.
    QImage frozen = grabScreen_ ? grabScreen_(screen) : QImage();
    if (frozen.isNull())
      continue;
    frozen.setDevicePixelRatio(screen->devicePixelRatio());
    screens_.emplace_back(new RegionSelectionScreen(this, screen, frozen));
  }
  // With nothing to show, the completion runs with a null image before start() returns.
  if (screens_.empty()) {
    finish(QImage());
    return;
  }
  for (auto &s : screens_)
    s->show();
}

QRect RegionSelectionOverlay::selection() const {
  if (!dragging_)
    return {};
  QRect r = normalizedRect(anchor_, current_);
  // A drag that runs onto a neighbouring screen is clipped to the screen where it began, since the
  // result is cut from that one picture.
  if (pressed_)
    r = r.intersected(pressed_->geometry());
  return r;
}

void RegionSelectionOverlay::press(RegionSelectionScreen *screen, const QPoint &global) {
  if (finished_)
    return;
  pressed_ = screen;
  anchor_ = current_ = global;
  dragging_ = true;
  repaintAll();
}

void RegionSelectionOverlay::move(const QPoint &global) {
  if (!dragging_ || finished_)
    return;
  current_ = global;
  repaintAll();
}

void RegionSelectionOverlay::release(const QPoint &global) {
  if (!dragging_ || finished_)
    return;
  current_ = global;
  const QRect region = selection();
  // The length is the sum of both distances: (1, 1) gives 2 and counts as a click, (2, 1) gives 3
  // and is a selection. A perfectly straight drag has no width or no height and cancels too.
  if ((current_ - anchor_).manhattanLength() < kMinimumDrag || region.width() < 1 ||
      region.height() < 1 || !pressed_) {
    finish(QImage()); // a click is not a selection
    return;
  }
  // Cut the region out of the frozen picture of the screen it was dragged on.
  const QImage &frozen = pressed_->frozen();
  const qreal dpr = frozen.devicePixelRatio();
  const QRect local = region.translated(-pressed_->geometry().topLeft());
  // Rounding can push the rectangle past the picture's edge, so it is clipped. copy() gives the
  // result its own pixels, which outlive the window closed in finish().
  QImage image = frozen.copy(pixelRect(local, dpr).intersected(frozen.rect()));
  image.setDevicePixelRatio(dpr);
  finish(image);
}

// Position and size are rounded separately, halves away from zero: at 1.5, (10, 20) of 101 x 50
// points becomes (15, 30) of 152 x 75 pixels. paintEvent() uses the same conversion, so the tag
// shows the size that release() cuts.
QRect RegionSelectionOverlay::pixelRect(const QRect &local, qreal dpr) {
  return QRect(int(std::lround(local.x() * dpr)), int(std::lround(local.y() * dpr)),
               int(std::lround(local.width() * dpr)), int(std::lround(local.height() * dpr)));
}

QString RegionSelectionOverlay::sizeLabel(const QSize &pixels) {
  return QStringLiteral("%1 × %2").arg(pixels.width()).arg(pixels.height());
}

void RegionSelectionOverlay::cancel() {
  if (!finished_)
    finish(QImage());
}

void RegionSelectionOverlay::finish(const QImage &image) {
  finished_ = true;
  dragging_ = false;
  for (auto &s : screens_) {
    if (s) {
      s->releaseKeyboard();
      // Closing also deletes the window, but only from the event loop. That matters because
      // finish() is often reached from one of these windows' own event handlers.
      s->close();
    }
  }
  screens_.clear();
  Completion done = std::move(done_);
  done_ = nullptr;
  // Deferred as well, so the overlay still exists while the completion runs.
  deleteLater();
  if (done)
    done(image);
}

void RegionSelectionOverlay::repaintAll() {
  for (auto &s : screens_)
    if (s)
      s->update();
}

} // namespace platform
