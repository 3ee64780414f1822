/*
 * Takes a screen recording from choosing the region to handing it to the lifecycle. showWindow()
 * covers each screen with a shade; the shade's selection sets captureRect_, puts the frame and the
 * bar in place and picks a microphone. startRecording() then goes through lifecycle_, and
 * prepareRecording() turns captureRect_ and the microphone switch into the session's input and
 * options. An empty captureRect_ means that no region was chosen and leads to the whole main
 * display, where startPending_ marks the wait before the first frame. Closing goes through
 * lifecycle_ too, with the bar's mayClose deciding between asking and tearing down.
 */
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

namespace {
// How long the screen gets to repaint under the closed shades before a
// whole-display recording takes its first frame.
constexpr int kUncoverDelayMs = 250;
} // namespace

// Only the xcb platform is accepted because screenInput() reads the picture from an X display. The
// caller gets a controller that belongs to its bar: deleting the bar deletes it, so it must not be
// put in a smart pointer of its own.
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
    std::unique_ptr<LiveSession> session) {
  bar_ = new RecordingBar;
  setParent(bar_); // released together with the bar
  lifecycle_ = new RecordingLifecycle(std::move(session), this,
                                      RecordingLifecycle::AfterFailure::Dismiss, this);
  const QColor iconColor = ColorManager::colorScreenRecordingButton();
  lifecycle_->setControls({bar_->pauseButton, bar_->stopButton, bar_->recordTimeLabel,
                           bar_->recordingStatusImage, bar_->audioLevelMeter,
                           FontManager::icon(FontName::imagePause(), iconColor, QSizeF(15, 15)),
                           FontManager::icon(FontName::imagePause(), iconColor, QSizeF(15, 15))});
  bar_->stopButton->setIcon(QIcon(
      QPixmap::fromImage(FontManager::icon(FontName::imageStop(), iconColor, QSizeF(15, 15)))));

  bar_->startRecording->setToolTip(recordingHotkeyTooltip(tr("Start Recording"), 0));
  bar_->pauseButton->setToolTip(recordingHotkeyTooltip(tr("Pause Recording"), 1));
  bar_->stopButton->setToolTip(recordingHotkeyTooltip(tr("Stop Recording"), 2));
  auto *micKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), bar_);
  bar_->audioCheckButton->setToolTip(
      tr("Microphone on or off (%1)").arg(ShortcutText::text(micKey->key())));

  connect(bar_->startRecording, &QPushButton::clicked, this, [this] { startRecording(); });
  connect(bar_->pauseButton, &QPushButton::clicked, this, [this] { pauseRecording(); });
  connect(bar_->stopButton, &QPushButton::clicked, this, [this] { stopRecording(); });
  connect(bar_->audioCheckButton, &QToolButton::clicked, this,
          [this] { isAudioEnable_ = bar_->audioCheckButton->isChecked(); });
  // Going through click() toggles the button and emits clicked as the mouse does, so
  // isAudioEnable_ follows. It does nothing while the button is disabled for lack of microphones.
  connect(micKey, &QShortcut::activated, bar_->audioCheckButton, &QToolButton::click);
  // activated comes from the user's choice only, not from setCurrentIndex(). The index fits
  // audioDevices_ because fillMicrophoneChooser() adds the rows in that order; the range check
  // covers a choice with no matching entry.
  connect(bar_->audioSelectButton, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < audioDevices_.size())
      setSelectedAudioDevice(audioDevices_[index]);
    fillMicrophoneChooser(); // shows what is in use, also after a failure
  });
  // Closing can take two passes. While the application object holds this controller, the close is
  // refused and becomes a request, which may ask the user first. Once it is no longer held, the
  // next close tears down and goes through.
  bar_->mayClose = [this] {
    if (heldByApplication()) { // the user's close button
      closeThisWindow();
      return false;
    }
    lifecycle_->teardown(); // the application object's dismiss
    return true;
  };
}

// An allowed close of the bar has already run teardown(), so this can be the second call and
// teardown() has to bear being repeated.
ScreenRecordingWindowController::~ScreenRecordingWindowController() {
  lifecycle_->teardown(); // while the shades and the bar still exist
}

QWidget *ScreenRecordingWindowController::window() {
  return bar_;
}

QWidget *ScreenRecordingWindowController::recorderWindow() {
  return bar_;
}

void ScreenRecordingWindowController::showWindow() {
  session()->session().startRunning();
  makeShadeWindows();
  bar_->showRecordingControls(false);
  AppDelegate::getAppDelegate()->enableMenuItems(false);
  // Flips the switch, which starts unchecked, so the microphone is on when the recorder opens. A
  // second showWindow() would turn it off again.
  audioValueChange();
  lifecycle_->startLevelMeter();
}

// Earlier shades are closed first, so calling this again does not stack them. Each screen is
// grabbed before its own shade is shown, or the shade would be in the picture.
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

// The delegate is taken away first so that a closing shade cannot call back into this controller.
// WA_DeleteOnClose frees the shade later from the event loop, which lets this run inside a shade's
// own callback, as it does when a region is selected.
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

// rect is relative to the shade's screen with its origin at the bottom left. On a 1920 x 1080
// screen at (0, 0), a rect at (100, 200) sized 300 x 400 flips to y = 1080 - 200 - 400 = 480, so
// region is (100, 480) with the same size. toAlignedRect() rounds outwards, so no part of the
// selection is lost.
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
  // The grabber counts device pixels while Qt's windows use logical ones, so captureRect_ and
  // region are kept apart. At a ratio of 2, region (100, 480) 300 x 400 becomes (200, 960) 600 x
  // 800.
  captureRect_ = QRect(QPoint(qRound(region.x() * dpr), qRound(region.y() * dpr)),
                       QSize(qRound(region.width() * dpr), qRound(region.height() * dpr)));
  closeShadeWindows();
  frame_.show(region);
  // The bar's layout works in the shade's bottom-left coordinates, so it gets rect and not the
  // flipped region.
  placeBar(g::frameAroundRegion(rect), screenGeometry);
  refreshDevices();
  // A microphone chosen earlier is kept. This has to follow refreshDevices(), which fills the list
  // and drops a selection that has gone.
  if (!audioDevices_.isEmpty() && selectedAudio_.input.isNull()) {
    AudioInputInfo preferred = DeviceCatalog::current()->defaultMicrophone();
    if (preferred.input.isNull())
      preferred = audioDevices_.first();
    setSelectedAudioDevice(preferred);
  }
  bar_->show();
  bar_->raise();
}

// barOrigin() answers in the screen's bottom-left coordinates; the flip gives the top-left corner,
// and adding the screen's own corner makes it global for move().
void ScreenRecordingWindowController::placeBar(const QRectF &frame, const QRect &screen) {
  const QPointF origin = g::barOrigin(frame, screen.width());
  const QPointF topLeft =
      g::flip(QRectF(origin, QSizeF(g::kBarWidth, g::kBarHeight)), screen.height()).topLeft();
  bar_->move(screen.topLeft() + topLeft.toPoint());
}

// Describes captureRect_ in x11grab's own options, which are all strings: (200, 960) 600 x 800
// gives video_size "600x800", grab_x "200" and grab_y "960".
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

// startPending_ is checked as well as isRecording(), because during the wait for a whole-display
// recording nothing records yet and a second start must not get through.
void ScreenRecordingWindowController::startRecording() {
  if (lifecycle_->isClosed() || isRecording() || startPending_)
    return;
  if (captureRect_.isEmpty()) {
    recordWholeDisplay();
    return;
  }
  bar_->show();
  bar_->raise();
  lifecycle_->start();
}

void ScreenRecordingWindowController::recordWholeDisplay() {
  // No region yet: the whole main display, as the user sees it. The shades
  // go away and the bar stays off the screen while the movie records, so
  // nothing of the recorder is in it; the hotkeys pause and stop it, and
  // the bar comes back while it is paused.
  QScreen *screen = QGuiApplication::primaryScreen();
  const double dpr = screen->devicePixelRatio();
  const QRect g = screen->geometry();
  captureRect_ = QRect(qRound(g.x() * dpr), qRound(g.y() * dpr), qRound(g.width() * dpr),
                       qRound(g.height() * dpr));
  closeShadeWindows();
  placeBar(QRectF(), g); // where it shows while paused
  bar_->hide();
  // The windows below repaint once the shades are gone; the first frame
  // waits for them.
  startPending_ = true;
  // The timer is tied to this, so it does not fire once the controller is gone. stopRecording()
  // cancels by clearing startPending_; the timer still fires then, but returns at once.
  QTimer::singleShot(kUncoverDelayMs, this, [this] {
    if (!startPending_) // stopped before it began
      return;
    startPending_ = false;
    lifecycle_->start();
    if (!isRecording()) // the failure was told: the start button is back
      bar_->show();
  });
}

// The frame rate, the microphone switch and captureRect_ are read here, so what counts is their
// state when the recording is prepared. The second option is the switch negated: microphone on
// passes false.
bool ScreenRecordingWindowController::prepareRecording(RecordingOptions *options, QString *error) {
  *options = RecordingOptions{fps_, !isAudioEnable_};
  return session()->session().setVideoInput(screenInput(), error);
}

void ScreenRecordingWindowController::showRecordingControls(bool recording) {
  bar_->showRecordingControls(recording);
}

void ScreenRecordingWindowController::pauseRecording() {
  lifecycle_->pause();
  // No frame windows means that no region was chosen. isPaused() is read after pause() has run, so
  // the bar follows the new state.
  if (frame_.windows().isEmpty() && isRecording()) // a whole-display recording
    bar_->setVisible(isPaused());
}

void ScreenRecordingWindowController::stopRecording() {
  if (startPending_) { // nothing records yet: back to the bar
    startPending_ = false;
    bar_->show();
    return;
  }
  lifecycle_->stop();
}

void ScreenRecordingWindowController::closeThisWindow() {
  lifecycle_->requestClose();
}

// mayClose relies on this to tell the user's close button from the application's dismiss. A
// controller that was never registered there is not held, so its bar closes without asking.
bool ScreenRecordingWindowController::heldByApplication() const {
  return AppDelegate::getAppDelegate()->getScreenRecordingWindowInstance() == this;
}

void ScreenRecordingWindowController::dismissThroughApplication() {
  AppDelegate::getAppDelegate()->dismissScreenCaptureWindow();
}

// Only the windows go; captureRect_ keeps its value.
void ScreenRecordingWindowController::clearCaptureBox() {
  closeShadeWindows();
  frame_.close();
}

void ScreenRecordingWindowController::clearWindowExtras() {
  clearCaptureBox();
}

void ScreenRecordingWindowController::refreshDevices() {
  audioDevices_ = DeviceCatalog::current()->microphones();
  // The selection is left alone while recording. Otherwise it is dropped only when no listed
  // device has the same input; the loop compares inputs alone, so an entry that differs in other
  // details still counts as present.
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

// The blocker keeps the box silent while it is rebuilt. current stays -1 when the selected input
// is not in the list, and the box then shows no choice.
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

// The session is tried first and selectedAudio_ changes only on success, so the two stay in step.
// An empty device is passed by refreshDevices() to drop the selection.
bool ScreenRecordingWindowController::setSelectedAudioDevice(const AudioInputInfo &device) {
  QString error;
  if (!session()->session().setAudioInput(device.input, &error)) {
    tellUser(tr("The microphone \"%1\" could not be used: %2").arg(device.name, error));
    return false; // the microphone in use stays
  }
  selectedAudio_ = device;
  fillMicrophoneChooser();
  return true;
}

bool ScreenRecordingWindowController::hasRecordingDevice() const {
  return session()->session().hasAudioInput();
}

// setChecked() does not emit clicked, so the handler that normally updates isAudioEnable_ does not
// run and the value is copied here.
void ScreenRecordingWindowController::audioValueChange() {
  bar_->audioCheckButton->setChecked(!bar_->audioCheckButton->isChecked());
  isAudioEnable_ = bar_->audioCheckButton->isChecked();
}

void ScreenRecordingWindowController::updateAudioLevels() {
  lifecycle_->updateAudioLevels();
}

} // namespace recording
