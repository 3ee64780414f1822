/*
 * Shows a movable frame the size of a stored region and reports its rectangle when it is
 * double-clicked. openForRegion() is the usual way in: it closes the previous frame, places the
 * new one, registers it with the application object and connects its signals before showing it.
 * The frame neither captures nor closes by itself; it emits signals and the application object
 * acts on them. When a screen picture was taken in the constructor, moving the frame repaints the
 * matching part of it.
 */
#include "app/regions/FixedRegionCaptureWindowController.h"

#include "appcore/AppDelegate.h"
#include "platform/grab/Compositor.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {
const QColor kOrange(232, 78, 19);
} // namespace

FixedRegionCaptureWindowController::FixedRegionCaptureWindowController(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      info_(new QLabel("Drag this frame over what you want to capture, then double-click it. "
                       "Esc closes it.",
                       this)),
      width_(new QLabel(this)), height_(new QLabel(this)), sizes_(new QWidget(this)) {
  if (platform::Compositor::isRunning()) {
    setAttribute(Qt::WA_TranslucentBackground);
  } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
    // Without a compositor a window cannot be see-through: the frame shows
    // the screen as it was when it opened, under the same dark veil. The
    // capture itself reads the live screen once the frame is gone.
    backdrop_ = screen->grabWindow(0);
    // Remembered because the frame moves in desktop coordinates while the picture starts at its
    // own (0, 0).
    backdropOrigin_ = screen->geometry().topLeft();
  }
  setWindowTitle("Korvel");
  info_->setWordWrap(true);
  info_->setAlignment(Qt::AlignCenter);
  info_->setStyleSheet("color: white; background: rgba(0, 0, 0, 140); padding: 6px 10px;");
  const QString tag =
      QString("background: %1; color: white; padding: 2px 6px;").arg(kOrange.name());
  width_->setStyleSheet(tag);
  height_->setStyleSheet(tag);
  auto *layout = new QVBoxLayout(this);
  auto *sizes = new QHBoxLayout(sizes_);
  sizes->setContentsMargins(0, 0, 0, 0);
  sizes->setSpacing(0);
  auto *times = new QLabel("x", sizes_);
  times->setStyleSheet(tag);
  sizes->addWidget(width_);
  sizes->addWidget(times);
  sizes->addWidget(height_);
  layout->addStretch();
  layout->addWidget(info_);
  layout->addWidget(sizes_, 0, Qt::AlignHCenter);
  layout->addStretch();
  qApp->installEventFilter(this); // Esc in any window of the program
}

FixedRegionCaptureWindowController::~FixedRegionCaptureWindowController() {
  qApp->removeEventFilter(this);
}

// The result is relative to the screen's corner. For a 640 x 480 frame on a 1920 x 1080 screen,
// "Center" gives (640, 300), "Top Right" (1280, 0) and "Bottom Left" (0, 600). A frame larger than
// the screen gets negative coordinates in some positions.
QPoint FixedRegionCaptureWindowController::originFor(const QString &position, int w, int h,
                                                     const QSize &s) {
  if (position == "Center")
    return {s.width() / 2 - w / 2, s.height() / 2 - h / 2};
  if (position == "Top Left")
    return {0, 0};
  if (position == "Top Right")
    return {s.width() - w, 0};
  if (position == "Bottom Right")
    return {s.width() - w, s.height() - h};
  return {0, s.height() - h}; // "Bottom Left" and anything else
}

void FixedRegionCaptureWindowController::placeForRegion(const HotKeyObject &record,
                                                        const QRect &screen) {
  const int w = int(record.width.toFloat());
  const int h = int(record.height.toFloat());
  setFixedSize(w, h);
  // Adding the screen's corner turns the relative origin into a desktop position: on a screen
  // starting at (1920, 0), an origin of (640, 300) becomes (2560, 300).
  move(screen.topLeft() + originFor(record.position, w, h, screen.size()));
}

void FixedRegionCaptureWindowController::setFrameLabels() {
  width_->setText(QString::number(frameGeometry().width()));
  height_->setText(QString::number(frameGeometry().height()));
}

void FixedRegionCaptureWindowController::closeWindow() {
  emit closeFixedRegionCaptureWindow();
}

FixedRegionCaptureWindowController *
FixedRegionCaptureWindowController::openForRegion(const HotKeyObject &record) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  // This has to come before setFixedRegionWindow(), which overwrites the held pointer; afterwards
  // the old frame could no longer be reached through it.
  app->closeFixedRegionCaptureWindow();
  auto *frame = new FixedRegionCaptureWindowController;
  const QScreen *screen = QGuiApplication::primaryScreen();
  frame->placeForRegion(record, screen ? screen->geometry() : QRect(0, 0, 1920, 1080));
  app->setFixedRegionWindow(frame);
  connect(frame, &FixedRegionCaptureWindowController::closeFixedRegionCaptureWindow, app,
          [app] { app->closeFixedRegionCaptureWindow(); });
  connect(frame, &FixedRegionCaptureWindowController::clickScreenShotWithRegion, app,
          [app](const QRect &rect) {
            // Looked up at the double-click and not when the frame opens, so the commands
            // installed at that moment are used, and nothing happens if there are none.
            if (CaptureCommands *c = app->captureCommands())
              c->clickScreenShotWithRegion(rect);
          });
  frame->show();
  frame->raise();
  frame->activateWindow();
  frame->setFrameLabels();
  return frame;
}

bool FixedRegionCaptureWindowController::eventFilter(QObject *, QEvent *event) {
  // The filter sits on the application and sees events for other windows too, so a hidden frame
  // must not react to their Esc key.
  if (event->type() == QEvent::KeyPress && isVisible() &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
    closeWindow();
    return false; // passed on unchanged
  }
  return false;
}

void FixedRegionCaptureWindowController::mousePressEvent(QMouseEvent *e) {
  // Keeps the grabbed point under the cursor. Pressing at (700, 350) on a frame at (640, 300)
  // stores (60, 50); dragging to (800, 400) then moves the frame to (740, 350) instead of jumping
  // its corner to the cursor.
  dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void FixedRegionCaptureWindowController::mouseMoveEvent(QMouseEvent *e) {
  if (e->buttons() & Qt::LeftButton)
    move(e->globalPosition().toPoint() - dragOffset_);
}

void FixedRegionCaptureWindowController::mouseDoubleClickEvent(QMouseEvent *) {
  emit clickScreenShotWithRegion(frameGeometry());
}

void FixedRegionCaptureWindowController::moveEvent(QMoveEvent *e) {
  QWidget::moveEvent(e);
  if (!backdrop_.isNull())
    update(); // the picture under the frame follows it
}

void FixedRegionCaptureWindowController::paintEvent(QPaintEvent *) {
  QPainter p(this);
  if (!backdrop_.isNull()) {
    const qreal ratio = backdrop_.devicePixelRatio();
    // The source rectangle is in the picture's device pixels. With a ratio of 2, a 640 x 480 frame
    // at (640, 300) on a screen starting at (0, 0) reads 1280 x 960 pixels from (1280, 600).
    const QRectF source(QPointF(pos() - backdropOrigin_) * ratio, QSizeF(size()) * ratio);
    // Black shows wherever the frame has been dragged beyond the picture's edge.
    p.fillRect(rect(), Qt::black);
    p.drawPixmap(QRectF(rect()), backdrop_, source);
  } else if (!testAttribute(Qt::WA_TranslucentBackground)) {
    p.fillRect(rect(), Qt::black); // no picture of the screen to show
  }
  p.fillRect(rect(), QColor(0, 0, 0, int(0.3 * 255)));
  p.setPen(kOrange);
  // A one-pixel outline extends one pixel past the given width and height, so the rectangle is
  // shrunk to keep the right and bottom edges inside the window.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}
