#include "recording/ScreenRecordingWindowController.h"

#include "appcore/AppDelegate.h"
#include "platform/Presenters.h"
#include "recording/DeviceCatalog.h"
#include "recording/LiveSession.h"
#include "recording/RecorderHost.h"
#include "recording/RecordingGeometry.h"
#include "recording/RecordingSupport.h"
#include "recording/RecordingWidgets.h"
#include "ui/ColorManager.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"
#include "ui/ShortcutText.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>

namespace recording {

namespace g = geometry;

ScreenRecordingWindowController *ScreenRecordingWindowController::create(QString *error) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    if (error)
      *error = tr("Screen recording needs an X11 session. Log in to an X11 session, or start "
                  "Korvel under XWayland (QT_QPA_PLATFORM=xcb) to record X11 windows.");
    return nullptr;
  }
  std::unique_ptr<LiveSession> session = LiveSession::create(error);
  if (!session)
    return nullptr;
  return new ScreenRecordingWindowController(std::move(session));
}

ScreenRecordingWindowController::ScreenRecordingWindowController(
    std::unique_ptr<LiveSession> session)
    : session_(std::move(session)) {
  bar_ = new RecordingBar;
  setParent(bar_); // released together with the bar
  clock_ = new RecordingClock(this);

  bar_->startRecording->setToolTip(recordingHotkeyTooltip(tr("Start Recording"), 0));
  bar_->pauseButton->setToolTip(recordingHotkeyTooltip(tr("Pause Recording"), 1));
  bar_->stopButton->setToolTip(recordingHotkeyTooltip(tr("Stop Recording"), 2));
  bar_->audioCheckButton->setText(tr("Mic"));
  auto *micKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), bar_);
  bar_->audioCheckButton->setToolTip(
      tr("Microphone on or off (%1)").arg(ShortcutText::text(micKey->key())));

  connect(bar_->startRecording, &QPushButton::clicked, this, [this] { startRecording(); });
  connect(bar_->pauseButton, &QPushButton::clicked, this, [this] { pauseRecording(); });
  connect(bar_->stopButton, &QPushButton::clicked, this, [this] { stopRecording(); });
  connect(bar_->audioCheckButton, &QToolButton::clicked, this,
          [this] { isAudioEnable_ = bar_->audioCheckButton->isChecked(); });
  connect(micKey, &QShortcut::activated, bar_->audioCheckButton, &QToolButton::click);
  connect(bar_->audioSelectButton, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < audioDevices_.size())
      setSelectedAudioDevice(audioDevices_[index]);
    fillMicrophoneChooser(); // shows what is in use, also after a failure
  });
  bar_->mayClose = [this] {
    if (heldByApplication()) { // the user's close button
      closeThisWindow();
      return false;
    }
    teardown(); // the application object's dismiss
    return true;
  };

  connect(clock_, &RecordingClock::ticked, this,
          &ScreenRecordingWindowController::updateClockLabel);
  connect(session_.get(), &LiveSession::finished, this,
          &ScreenRecordingWindowController::onFinished);
  connect(session_.get(), &LiveSession::runtimeError, this, [](const QString &error) {
    tellUser(error); // the recording state does not change
  });
  levelTimer_.setInterval(100);
  connect(&levelTimer_, &QTimer::timeout, this,
          &ScreenRecordingWindowController::updateAudioLevels);
}

ScreenRecordingWindowController::~ScreenRecordingWindowController() {
  teardown();
  session_.reset();
}

QWidget *ScreenRecordingWindowController::window() {
  return bar_;
}

void ScreenRecordingWindowController::showWindow() {
  session_->session().startRunning();
  makeShadeWindows();
  bar_->showRecordingControls(false);
  AppDelegate::getAppDelegate()->enableMenuItems(false);
  audioValueChange();
  levelTimer_.start();
}

void ScreenRecordingWindowController::makeShadeWindows() {
  closeShadeWindows();
  for (QScreen *screen : QGuiApplication::screens()) {
    // The shade shows the screen as it is now, so no compositor is needed.
    const QImage frozen = screen->grabWindow(0).toImage();
    auto *shade = new DrawMouseBoxView(screen->geometry(), frozen);
    shade->setAttribute(Qt::WA_DeleteOnClose);
    shade->setDelegate(this);
    shade->show();
    shade->raise();
    shades_ << shade;
  }
}

void ScreenRecordingWindowController::closeShadeWindows() {
  for (const QPointer<DrawMouseBoxView> &shade : std::as_const(shades_))
    if (shade) {
      shade->setDelegate(nullptr);
      shade->close();
    }
  shades_.clear();
}

QList<DrawMouseBoxView *> ScreenRecordingWindowController::shadeWindows() const {
  QList<DrawMouseBoxView *> list;
  for (const QPointer<DrawMouseBoxView> &s : shades_)
    if (s)
      list << s.data();
  return list;
}

void ScreenRecordingWindowController::mouseEnteredBox(DrawMouseBoxView *view) {
  view->setShade(0.5);
}

void ScreenRecordingWindowController::mouseExitedBox(DrawMouseBoxView *view) {
  view->setShade(0);
}

void ScreenRecordingWindowController::drawMouseBoxView_didSelectRect_andWindow(
    DrawMouseBoxView *view, const QRectF &rect, QWidget *) {
  if (rect.height() == 0) { // a click without a drag, or Escape
    closeShadeWindows();
    closeThisWindow();
    return;
  }
  const QRect screenGeometry = view->geometry();
  QScreen *screen = view->screen();
  const double dpr = screen ? screen->devicePixelRatio() : 1.0;
  const QRect region =
      g::flip(rect, screenGeometry.height()).toAlignedRect().translated(screenGeometry.topLeft());
  captureRect_ = QRect(QPoint(qRound(region.x() * dpr), qRound(region.y() * dpr)),
                       QSize(qRound(region.width() * dpr), qRound(region.height() * dpr)));
  closeShadeWindows();
  frame_.show(region);
  placeBar(g::frameAroundRegion(rect), screenGeometry);
  refreshDevices();
  if (!audioDevices_.isEmpty() && selectedAudio_.input.isNull()) {
    AudioInputInfo preferred = DeviceCatalog::current()->defaultMicrophone();
    if (preferred.input.isNull())
      preferred = audioDevices_.first();
    setSelectedAudioDevice(preferred);
  }
  bar_->show();
  bar_->raise();
}

void ScreenRecordingWindowController::placeBar(const QRectF &frame, const QRect &screen) {
  const QPointF origin = g::barOrigin(frame, screen.width());
  const QPointF topLeft =
      g::flip(QRectF(origin, QSizeF(g::kBarWidth, g::kBarHeight)), screen.height()).topLeft();
  bar_->move(screen.topLeft() + topLeft.toPoint());
}

MediaInput ScreenRecordingWindowController::screenInput() const {
  MediaInput in;
  in.format = QStringLiteral("x11grab");
  in.url = qEnvironmentVariable("DISPLAY", QStringLiteral(":0"));
  in.options.insert("video_size",
                    QStringLiteral("%1x%2").arg(captureRect_.width()).arg(captureRect_.height()));
  in.options.insert("grab_x", QString::number(captureRect_.x()));
  in.options.insert("grab_y", QString::number(captureRect_.y()));
  in.options.insert("framerate", QString::number(fps_));
  in.options.insert("draw_mouse", "1");
  return in;
}

void ScreenRecordingWindowController::startRecording() {
  if (closed_ || isRecording())
    return;
  if (captureRect_.isEmpty()) {
    // No region yet: the whole main display, shades and all.
    QScreen *screen = QGuiApplication::primaryScreen();
    const double dpr = screen->devicePixelRatio();
    const QRect g = screen->geometry();
    captureRect_ = QRect(qRound(g.x() * dpr), qRound(g.y() * dpr), qRound(g.width() * dpr),
                         qRound(g.height() * dpr));
  }
  bar_->showRecordingControls(true);
  bar_->show();
  bar_->raise();

  QString error;
  outputPath_ = RecordingFiles::newMovie();
  if (outputPath_.isEmpty())
    error = tr("Korvel could not create a file for the recording in its temporary folder.");
  else if (!session_->session().setVideoInput(screenInput(), &error) ||
           !session_->session().startRecording(outputPath_, RecordingOptions{fps_, !isAudioEnable_},
                                               &error)) {
    QFile::remove(outputPath_);
  }
  if (!error.isEmpty()) {
    outputPath_.clear();
    showStartable();
    tellUser(tr("The recording could not start: %1").arg(error));
    return;
  }
  bar_->pauseButton->setText(tr("Pause"));
  bar_->stopButton->setEnabled(false); // a recording can be stopped after its first second
  clock_->start();
}

void ScreenRecordingWindowController::showStartable() {
  clock_->stop();
  bar_->showRecordingControls(false);
}

void ScreenRecordingWindowController::updateClockLabel() {
  bar_->recordTimeLabel->setText(clock_->text());
  bar_->recordingStatusImage->setPixmap(
      QPixmap::fromImage(recordingImage(clock_->markImage(), QSize(20, 20))));
  if (clock_->seconds() >= 1)
    bar_->stopButton->setEnabled(true);
}

void ScreenRecordingWindowController::pauseRecording() {
  CaptureSession &s = session_->session();
  const QColor iconColor = ColorManager::colorScreenRecordingButton();
  if (s.isPaused()) { // resume
    bar_->pauseButton->setIcon(QIcon(
        QPixmap::fromImage(FontManager::icon(FontName::imagePause(), iconColor, QSizeF(15, 15)))));
    s.resumeRecording();
    clock_->resume();
    bar_->pauseButton->setText(tr("Pause"));
    return;
  }
  clock_->stop();
  bar_->pauseButton->setIcon(
      QIcon(QPixmap::fromImage(recordingImage(QStringLiteral("record"), QSize(15, 15)))));
  bar_->recordingStatusImage->setPixmap(
      QPixmap::fromImage(FontManager::icon(FontName::imagePause(), iconColor, QSizeF(15, 15))));
  bar_->pauseButton->setText(tr("Record"));
  s.pauseRecording(); // nothing while no recording runs
}

void ScreenRecordingWindowController::stopRecording() {
  if (!isRecording())
    return;
  clock_->stop();
  bar_->pauseButton->setEnabled(false);
  bar_->stopButton->setEnabled(false);
  session_->session().stopRecording(); // the movie follows through onFinished
}

void ScreenRecordingWindowController::onFinished(const QString &path, const QString &error) {
  if (closed_) { // discarded, as the close question said
    QFile::remove(path);
    return;
  }
  clearCaptureBox();
  if (!error.isEmpty()) {
    QFile::remove(path); // a broken movie is not handed on
    tellUser(tr("The recording could not be completed: %1").arg(error));
    emit recordingFinished(path, error);
    dismiss();
    return;
  }
  if (RecorderHost *host = RecorderHost::current())
    host->openRecordingCanvasWithVideoUrl(QUrl::fromLocalFile(path));
  else
    qWarning().noquote() << "The recording is kept at" << path;
  outputPath_.clear(); // handed on: the editor owns it now
  emit recordingFinished(path, QString());
  dismiss();
}

void ScreenRecordingWindowController::closeThisWindow() {
  if (asking_)
    return;
  if (!isRecording()) {
    closeShadeWindows();
    dismiss();
    return;
  }
  asking_ = true;
  if (!isPaused())
    pauseRecording();
  askToCloseRecording(
      this, [this] { asking_ = false; },
      [this] {
        closed_ = true;
        session_->session().discardRecording();
        QFile::remove(outputPath_);
        outputPath_.clear();
        clearCaptureBox();
        dismiss();
      });
}

bool ScreenRecordingWindowController::heldByApplication() const {
  return AppDelegate::getAppDelegate()->getScreenRecordingWindowInstance() == this;
}

void ScreenRecordingWindowController::dismiss() {
  if (heldByApplication()) {
    AppDelegate::getAppDelegate()->dismissScreenCaptureWindow(); // frees us later
    return;
  }
  clearCaptureBox();
  teardown();
  if (bar_) {
    bar_->hide();
    bar_->deleteLater();
  }
}

void ScreenRecordingWindowController::clearCaptureBox() {
  closeShadeWindows();
  frame_.close();
}

void ScreenRecordingWindowController::teardown() {
  if (tornDown_)
    return;
  tornDown_ = true;
  closed_ = true;
  if (session_) {
    if (session_->session().isRecording()) {
      session_->session().discardRecording();
      QFile::remove(outputPath_);
    }
    session_->session().stopRunning();
  }
  clock_->stop();
  levelTimer_.stop();
  clearCaptureBox();
  AppDelegate::getAppDelegate()->enableMenuItems(true);
}

void ScreenRecordingWindowController::refreshDevices() {
  audioDevices_ = DeviceCatalog::current()->microphones();
  if (!isRecording() && !selectedAudio_.input.isNull() && !audioDevices_.contains(selectedAudio_)) {
    bool known = false;
    for (const AudioInputInfo &d : std::as_const(audioDevices_))
      known = known || d.input == selectedAudio_.input;
    if (!known)
      setSelectedAudioDevice(AudioInputInfo());
  }
  bar_->audioCheckButton->setEnabled(!audioDevices_.isEmpty());
  fillMicrophoneChooser();
}

void ScreenRecordingWindowController::fillMicrophoneChooser() {
  QComboBox *box = bar_->audioSelectButton;
  const QSignalBlocker block(box);
  box->clear();
  int current = -1;
  for (const AudioInputInfo &d : std::as_const(audioDevices_)) {
    if (d.input == selectedAudio_.input)
      current = box->count();
    box->addItem(d.name);
  }
  box->setCurrentIndex(current);
  box->setEnabled(!audioDevices_.isEmpty());
}

bool ScreenRecordingWindowController::setSelectedAudioDevice(const AudioInputInfo &device) {
  QString error;
  if (!session_->session().setAudioInput(device.input, &error)) {
    tellUser(tr("The microphone \"%1\" could not be used: %2").arg(device.name, error));
    return false; // the microphone in use stays
  }
  selectedAudio_ = device;
  fillMicrophoneChooser();
  return true;
}

bool ScreenRecordingWindowController::hasRecordingDevice() const {
  return session_->session().hasAudioInput();
}

void ScreenRecordingWindowController::audioValueChange() {
  bar_->audioCheckButton->setChecked(!bar_->audioCheckButton->isChecked());
  isAudioEnable_ = bar_->audioCheckButton->isChecked();
}

void ScreenRecordingWindowController::updateAudioLevels() {
  const AudioLevel level = session_->session().audioLevel();
  bar_->audioLevelMeter->setValue(g::meterValue(level.channels, level.averagePowerDb));
}

bool ScreenRecordingWindowController::isRecording() const {
  return session_ && session_->session().isRecording();
}

bool ScreenRecordingWindowController::isPaused() const {
  return session_ && session_->session().isPaused();
}

int ScreenRecordingWindowController::recordDuration() const {
  return clock_->seconds();
}

} // namespace recording
