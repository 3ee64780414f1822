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
constexpr int kShapedBorder = 4; // the border's width when the inside is cut out
} // namespace

FixedRegionCaptureWindowController::FixedRegionCaptureWindowController(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      info_(new QLabel("Drag this frame over what you want to capture, then double-click it. "
                       "Esc closes it.",
                       this)),
      width_(new QLabel(this)), height_(new QLabel(this)), sizes_(new QWidget(this)),
      shaped_(!platform::Compositor::isRunning()) {
  if (!shaped_)
    setAttribute(Qt::WA_TranslucentBackground);
  setWindowTitle("Korvel");
  info_->setWordWrap(true);
  info_->setAlignment(Qt::AlignCenter);
  info_->setStyleSheet("color: white;");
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
  if (shaped_) {
    // Only the border and the size tag are left: the hint moves to a tool tip.
    info_->hide();
    setToolTip(info_->text());
  }
  qApp->installEventFilter(this); // Esc in any window of the program
}

FixedRegionCaptureWindowController::~FixedRegionCaptureWindowController() {
  qApp->removeEventFilter(this);
}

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
  move(screen.topLeft() + originFor(record.position, w, h, screen.size()));
}

void FixedRegionCaptureWindowController::setFrameLabels() {
  width_->setText(QString::number(frameGeometry().width()));
  height_->setText(QString::number(frameGeometry().height()));
  updateShape();
}

void FixedRegionCaptureWindowController::closeWindow() {
  emit closeFixedRegionCaptureWindow();
}

FixedRegionCaptureWindowController *
FixedRegionCaptureWindowController::openForRegion(const HotKeyObject &record) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  app->closeFixedRegionCaptureWindow();
  auto *frame = new FixedRegionCaptureWindowController;
  const QScreen *screen = QGuiApplication::primaryScreen();
  frame->placeForRegion(record, screen ? screen->geometry() : QRect(0, 0, 1920, 1080));
  app->setFixedRegionWindow(frame);
  connect(frame, &FixedRegionCaptureWindowController::closeFixedRegionCaptureWindow, app,
          [app] { app->closeFixedRegionCaptureWindow(); });
  connect(frame, &FixedRegionCaptureWindowController::clickScreenShotWithRegion, app,
          [app](const QRect &rect) {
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
  if (event->type() == QEvent::KeyPress && isVisible() &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
    closeWindow();
    return false; // passed on unchanged
  }
  return false;
}

void FixedRegionCaptureWindowController::mousePressEvent(QMouseEvent *e) {
  dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void FixedRegionCaptureWindowController::mouseMoveEvent(QMouseEvent *e) {
  if (e->buttons() & Qt::LeftButton)
    move(e->globalPosition().toPoint() - dragOffset_);
}

void FixedRegionCaptureWindowController::mouseDoubleClickEvent(QMouseEvent *) {
  emit clickScreenShotWithRegion(frameGeometry());
}

void FixedRegionCaptureWindowController::paintEvent(QPaintEvent *) {
  QPainter p(this);
  if (shaped_) {
    p.fillRect(rect(), kOrange); // the mask leaves the border and the tag
    return;
  }
  p.fillRect(rect(), QColor(0, 0, 0, int(0.3 * 255)));
  p.setPen(kOrange);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void FixedRegionCaptureWindowController::resizeEvent(QResizeEvent *e) {
  QWidget::resizeEvent(e);
  updateShape();
}

void FixedRegionCaptureWindowController::updateShape() {
  if (!shaped_)
    return;
  if (QLayout *l = layout())
    l->activate(); // the tag's place for this size
  const QRect all = rect();
  QRegion shape = QRegion(all).subtracted(
      QRegion(all.adjusted(kShapedBorder, kShapedBorder, -kShapedBorder, -kShapedBorder)));
  shape += QRegion(sizes_->geometry());
  setMask(shape);
}
