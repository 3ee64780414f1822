/*
 * Shows a live camera picture and either records it as video or takes one still from it.
 * CamWindowView holds the widgets and draws the film strips; CamRecordingWindow chooses devices
 * and presets, hands them to the capture session and leaves recording, pausing and closing to a
 * RecordingLifecycle. Frames travel from the session through onFrame to the preview and, after a
 * click in still mode, on to head_ and save. The mode is set through setVideoCaptureFromDevice or
 * setImageCaptureFromDevice before showWindow, which reads it.
 */
#include "recording/CamRecordingWindow.h"

#include "appcore/AppDelegate.h"
#include "platform/Presenters.h"
#include "recording/LiveSession.h"
#include "recording/RecorderHost.h"
#include "recording/RecordingColors.h"
#include "recording/RecordingGeometry.h"
#include "recording/RecordingSupport.h"
#include "ui/ColorManager.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QActionGroup>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWidgetAction>

namespace recording {

namespace g = geometry;

namespace {

// The main screen without panels and docks.
QSizeF visibleScreen() {
  // Without a screen a fixed size stands in, so the layout still has something to calculate with.
  QScreen *s = QGuiApplication::primaryScreen();
  return s ? QSizeF(s->availableGeometry().size()) : QSizeF(1440, 900);
}

// The live picture, scaled to fit.
class FramePreview : public QWidget {
public:
  explicit FramePreview(QWidget *parent) : QWidget(parent) {
    setObjectName("previewView");
    // Qt does not erase the background of an opaque widget, so paintEvent has to cover every
    // pixel; it fills the whole area black before the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  QImage frame;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (frame.isNull())
      return;
    // The picture keeps its proportions and is centred between black bars: 640 x 480 in a 480 x
    // 300 preview becomes 400 x 300 with 40 pixels free on each side.
    QSize s = frame.size().scaled(size(), Qt::KeepAspectRatio);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), frame);
  }
};

QWidget *menuHeader(QMenu *menu, const QString &text) {
  auto *label = new QLabel(text);
  label->setStyleSheet("QLabel { color: grey; background: transparent; padding-left: 10px; }");
  QFont f = label->font();
  f.setPointSize(14);
  label->setFont(f);
  label->setFixedHeight(20);
  // A plain menu entry cannot carry this style, so the label is wrapped in a widget action, which
  // takes ownership of it. The action belongs to the menu and goes away when the menu is cleared;
  // being disabled, it cannot be chosen.
  auto *action = new QWidgetAction(menu);
  action->setDefaultWidget(label);
  action->setEnabled(false);
  menu->addAction(action);
  return label;
}

} // namespace

// ---- the window's widgets ----

CamWindowView::CamWindowView() : AskingWindow(Qt::Window) {
  setObjectName("CamRecordingWindow");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, colors::camWindowBackground());
  setPalette(pal);

  previewView = new FramePreview(this);
  // The filter receives the preview's enter and leave events, which show and hide the control
  // strip.
  previewView->installEventFilter(this);
  previewView->setMouseTracking(true);

  // The strip is a child of the preview, so moving the pointer onto it does not count as leaving
  // the preview. As a sibling it would hide itself as soon as it was reached.
  controlView = new QWidget(previewView);
  controlView->setObjectName("controlView");
  controlView->setAttribute(Qt::WA_StyledBackground);
  controlView->setStyleSheet(QString("#controlView { background: rgba(255,255,255,178);"
                                     " border: 2px solid %1; border-radius: 10px; }")
                                 .arg(colors::orange().name()));
  auto *row = new QHBoxLayout(controlView);
  row->setContentsMargins(10, 6, 10, 6);
  recordingStatusImage = new QLabel;
  recordingStatusImage->setFixedSize(20, 20);
  startRecording = new QPushButton(tr("Record"));
  startRecording->setObjectName("startRecording");
  startRecording->setStyleSheet(
      QString("QPushButton { background: %1; color: white; border: none;"
              " border-radius: 4px; padding: 4px 14px; font-weight: bold; }")
          .arg(colors::orange().name()));
  pauseButton = new QPushButton(tr("Pause"));
  pauseButton->setObjectName("pauseButton");
  stopButton = new QPushButton(tr("Stop"));
  stopButton->setObjectName("stopButton");
  recordTimeLabel = new QLabel(QStringLiteral("00:00"));
  recordTimeLabel->setObjectName("recordTimeLabel");
  audioLevelMeter = new LevelMeter;
  audioLevelMeter->setFixedSize(80, 12);
  settingsButon = new QPushButton;
  settingsButon->setObjectName("settingsButon");
  settingsButon->setIcon(QIcon(QPixmap::fromImage(FontManager::icon(
      FontName::preference(), ColorManager::colorScreenRecordingButton(), QSizeF(16, 16)))));
  settingsButon->setIconSize(QSize(16, 16));
  settingsButon->setAccessibleName(tr("Settings"));
  settingsButon->setFixedWidth(34);
  settingsButon->setToolTip(tr("Camera, microphone and picture size"));
  // Adding the widgets to the row also makes controlView their parent, and with it their owner;
  // they were created without one.
  for (QWidget *w :
       {static_cast<QWidget *>(recordingStatusImage), static_cast<QWidget *>(startRecording),
        static_cast<QWidget *>(pauseButton), static_cast<QWidget *>(stopButton),
        static_cast<QWidget *>(recordTimeLabel), static_cast<QWidget *>(audioLevelMeter),
        static_cast<QWidget *>(settingsButon)})
    row->addWidget(w);
  pauseButton->hide();
  stopButton->hide();
  recordingStatusImage->hide();
  controlView->hide();
  // A starting size, used until the first camera reports its real picture size.
  layoutForPicture(QSizeF(480, 360));
}

void CamWindowView::setFrame(const QImage &frame) {
  frame_ = frame;
  // The cast is valid because the constructor puts a FramePreview into this more general pointer.
  auto *preview = static_cast<FramePreview *>(previewView);
  preview->frame = frame;
  preview->update();
}

void CamWindowView::setStillMode(bool still) {
  audioLevelMeter->setVisible(!still);
  recordTimeLabel->setVisible(!still);
  if (still) {
    startRecording->setText(tr("Capture Image"));
    setWindowTitle(tr("Capture an Image"));
  }
}

// Sizes the window around a picture that is already scaled, and places the control strip inside
// it. The preview starts 20 pixels from the left, which leaves room for the film strip that
// paintEvent draws there.
void CamWindowView::layoutForPicture(const QSizeF &shown) {
  const QSizeF window = g::cameraWindowSize(shown);
  resize(window.toSize());
  previewView->setGeometry(20, 6, qRound(shown.width()), qRound(shown.height()));
  const QSize hint = controlView->sizeHint();
  // The strip keeps at least 10 pixels free on each side. In a preview 480 wide, a hint of 500 is
  // cut to 460 and placed at x = 10; a hint of 400 stays and starts at 40.
  const int w = std::min(hint.width(), previewView->width() - 20);
  controlView->setGeometry((previewView->width() - w) / 2,
                           previewView->height() - hint.height() - 12, w, hint.height());
  // As many squares as the main screen is tall, so a tall window is covered.
  squares_ = int(g::filmSquares(visibleScreen().height()).size());
  update();
}

bool CamWindowView::eventFilter(QObject *watched, QEvent *event) {
  if (watched == previewView) {
    if (event->type() == QEvent::Enter)
      controlView->show();
    else if (event->type() == QEvent::Leave)
      controlView->hide();
  }
  // The event is only observed, so it goes on to the base class and the preview still handles it.
  return AskingWindow::eventFilter(watched, event);
}

void CamWindowView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), colors::camWindowBackground());
  for (int side = 0; side < 2; ++side) {
    // Each strip is 20 pixels wide: in a window 520 wide the right one starts at 500. The squares
    // are calculated from the current height at each paint, so they follow a resize.
    const int x0 = side == 0 ? 0 : width() - 20;
    for (const QRectF &sq : g::filmSquares(height()))
      p.fillRect(g::flip(sq, height()).translated(x0, 0), Qt::black);
  }
}

// ---- the controller ----

CamRecordingWindow *CamRecordingWindow::create(QString *error) {
  // The session comes first because it can fail; no window exists yet at that point, and the
  // reason is left in error.
  std::unique_ptr<LiveSession> session = LiveSession::create(error);
  if (!session)
    return nullptr;
  return new CamRecordingWindow(std::move(session));
}

CamRecordingWindow::CamRecordingWindow(std::unique_ptr<LiveSession> session)
    : catalog_(DeviceCatalog::current()) {
  view_ = new CamWindowView;
  // The controller is a child of its own view, so deleting the view deletes the controller too.
  // Deleting only the controller would leave the view behind.
  setParent(view_); // released together with the window
  session->setWantsFrames(true);
  // Taken before the move below, after which the unique_ptr is empty; the connections further down
  // still need the session.
  LiveSession *live = session.get();
  // After a failed recording the window stays with its start button.
  lifecycle_ = new RecordingLifecycle(std::move(session), this,
                                      RecordingLifecycle::AfterFailure::StayOpen, this);
  lifecycle_->setControls({view_->pauseButton, view_->stopButton, view_->recordTimeLabel,
                           view_->recordingStatusImage, view_->audioLevelMeter,
                           recordingImage(QStringLiteral("pause"), QSize(15, 15)),
                           recordingImage(QStringLiteral("pause"), QSize(20, 20))});
  view_->pauseButton->setIcon(
      QIcon(QPixmap::fromImage(recordingImage(QStringLiteral("pause"), QSize(15, 15)))));

  view_->startRecording->setToolTip(recordingHotkeyTooltip(tr("Start Recording"), 0));
  view_->pauseButton->setToolTip(recordingHotkeyTooltip(tr("Pause Recording"), 1));
  view_->stopButton->setToolTip(recordingHotkeyTooltip(tr("Stop Recording"), 2));
  connect(view_->startRecording, &QPushButton::clicked, this, [this] { startRecording(); });
  connect(view_->pauseButton, &QPushButton::clicked, this, [this] { pauseRecording(); });
  connect(view_->stopButton, &QPushButton::clicked, this, [this] { stopRecording(); });
  connect(view_->settingsButon, &QPushButton::clicked, this, [this] {
    createCaptureMenu()->popup(
        view_->settingsButon->mapToGlobal(QPoint(0, view_->settingsButon->height())));
  });
  // Asked when the user closes the window. If the application holds this controller, the close is
  // refused here and passed to the lifecycle, which decides how to end. Otherwise nobody else will
  // clean up, so the session is torn down and the close goes ahead.
  view_->mayClose = [this] {
    if (heldByApplication()) {
      closeThisWindow();
      return false;
    }
    lifecycle_->teardown();
    return true;
  };

  connect(live, &LiveSession::frameArrived, this, &CamRecordingWindow::onFrame);
  connect(live, &LiveSession::runtimeError, this, [this] {
    isCaptureClicked_ = false; // no frame is coming: the button may ask again
  });
  // Plugging in or removing a device updates the lists, the selection and the menu while the
  // window is open.
  connect(catalog_, &DeviceCatalog::devicesChanged, this, &CamRecordingWindow::refreshDevices);
}

CamRecordingWindow::~CamRecordingWindow() {
  lifecycle_->teardown();
  QMutexLocker locker(&lock_); // the frame is let go under the lock
  head_ = QImage();
}

QWidget *CamRecordingWindow::window() {
  return view_;
}

QWidget *CamRecordingWindow::recorderWindow() {
  return view_;
}

// Shared by both modes, which set isImageCapture_ first because refreshDevices already reads it.
// The order matters: the lists are filled, the camera is chosen from them, then the sound follows
// from the camera, and the session starts once its inputs are in place.
void CamRecordingWindow::enterMode(const CameraInfo &camera) {
  refreshDevices();
  // Without a given camera the first one in the list is used; value(0) on an empty list gives a
  // null camera, and the selection is then skipped.
  const CameraInfo chosen = camera.isNull() ? videoDevices_.value(0) : camera;
  if (!chosen.isNull())
    setSelectedVideoDevice(chosen);
  // This tests selectedVideo_, not chosen, because opening the camera may have failed. A camera
  // that brings its own sound already had the microphone removed in setSelectedVideoDevice.
  if (isImageCapture_)
    setSelectedAudioDevice(AudioInputInfo()); // a still needs no sound
  else if (!selectedVideo_.providesAudio)
    setSelectedAudioDevice(catalog_->defaultMicrophone());
  view_->setStillMode(isImageCapture_);
  // A second pass, now that the selection is made, brings the still button and an existing menu up
  // to date.
  refreshDevices();
  session()->session().startRunning();
}

void CamRecordingWindow::setVideoCaptureFromDevice(const CameraInfo &camera) {
  isImageCapture_ = false;
  enterMode(camera);
}

void CamRecordingWindow::setImageCaptureFromDevice(const CameraInfo &camera) {
  isImageCapture_ = true;
  enterMode(camera);
}

void CamRecordingWindow::showWindow() {
  AppDelegate::getAppDelegate()->enableMenuItems(false);
  // Built now so that the menu exists from the start; from then on refreshDevices keeps it
  // current.
  createCaptureMenu();
  if (!isImageCapture_)
    lifecycle_->startLevelMeter();
  view_->show();
  view_->raise();
  view_->activateWindow();
}

void CamRecordingWindow::dismissThroughApplication() {
  AppDelegate::getAppDelegate()->DismissWebCamController();
}

bool CamRecordingWindow::heldByApplication() const {
  return AppDelegate::getAppDelegate()->getCamRecorderInstance() == this;
}

// ---- devices ----

void CamRecordingWindow::refreshDevices() {
  // The lists are replaced in every case, but the selection is only touched outside a recording,
  // so a device that disappears from the list does not change the inputs in the middle of one.
  videoDevices_ = catalog_->cameras();
  audioDevices_ = isImageCapture_ ? QList<AudioInputInfo>() : catalog_->microphones();
  if (!isRecording()) {
    bool cameraThere = false;
    for (const CameraInfo &c : std::as_const(videoDevices_))
      cameraThere = cameraThere || c.id == selectedVideo_.id;
    // An empty input takes the missing camera out of the session, and the selection is cleared
    // with it so that the two agree. Cameras are matched by id, since the list holds newly fetched
    // entries.
    if (!selectedVideo_.isNull() && !cameraThere) {
      session()->session().setVideoInput(MediaInput(), nullptr);
      selectedVideo_ = CameraInfo();
    }
    bool micThere = false;
    for (const AudioInputInfo &m : std::as_const(audioDevices_))
      micThere = micThere || m.input == selectedAudio_.input;
    if (!selectedAudio_.input.isNull() && !micThere) {
      session()->session().setAudioInput(MediaInput(), nullptr);
      selectedAudio_ = AudioInputInfo();
    }
  }
  updateStillButton();
  // Before the first showWindow there is no menu to rebuild. createCaptureMenu reads the lists but
  // does not refresh them, so the two do not call each other in a circle.
  if (recordingMenu_)
    createCaptureMenu();
}

void CamRecordingWindow::updateStillButton() {
  // A still needs an open camera: without one the button would wait forever.
  view_->startRecording->setEnabled(!isImageCapture_ || session()->session().hasVideoInput());
}

// Opens the camera at the size the preset gives and refits the window. It leaves selectedVideo_
// and preset_ alone: callers store them only after it returns true, so a failure keeps the old
// choice.
bool CamRecordingWindow::applyVideo(const CameraInfo &camera, const QString &preset) {
  QSize size = presets::sizeFor(preset, camera);
  if (!size.isValid())
    size = camera.largestSize(); // the camera cannot do it: its highest instead
  QString error;
  if (!session()->session().setVideoInput(catalog_->cameraInput(camera, size), &error)) {
    tellUser(tr("The camera \"%1\" could not be used: %2").arg(camera.name, error));
    return false; // the camera in use stays
  }
  pictureChanged();
  return true;
}

bool CamRecordingWindow::setSelectedVideoDevice(const CameraInfo &camera) {
  // A null camera means none: the input is removed, and the still button is disabled in still
  // mode.
  if (camera.isNull()) {
    session()->session().setVideoInput(MediaInput(), nullptr);
    selectedVideo_ = CameraInfo();
    updateStillButton();
    return true;
  }
  QString preset = preset_;
  // A preset of "1280x720" carried over to a camera limited to 640x480 falls back to "High". The
  // local copy reaches preset_ only after the camera has opened.
  if (!presets::sizeFor(preset, camera).isValid())
    preset = presets::kHigh; // the device cannot do the current preset
  if (!applyVideo(camera, preset))
    return false;
  selectedVideo_ = camera;
  preset_ = preset;
  updateStillButton();
  // The camera's own sound replaces the microphone, so the separate audio input is removed.
  if (camera.providesAudio)
    setSelectedAudioDevice(AudioInputInfo());
  return true;
}

// An empty AudioInputInfo removes the microphone, since its null input goes to the session in the
// same way. On a failure selectedAudio_ keeps its previous value.
bool CamRecordingWindow::setSelectedAudioDevice(const AudioInputInfo &microphone) {
  QString error;
  if (!session()->session().setAudioInput(microphone.input, &error)) {
    tellUser(tr("The microphone \"%1\" could not be used: %2").arg(microphone.name, error));
    return false;
  }
  selectedAudio_ = microphone;
  return true;
}

bool CamRecordingWindow::hasRecordingDevice() const {
  return session()->session().hasVideoInput() || session()->session().hasAudioInput();
}

// Also refills allSessionPresets_, so an index into the returned names is valid for that list too.
// The menu and presetValueChange rely on this.
QStringList CamRecordingWindow::availableSessionPresets() {
  allSessionPresets_ = presets::available(selectedVideo_);
  QStringList names;
  for (const presets::PresetEntry &e : std::as_const(allSessionPresets_))
    names << e.name;
  return names;
}

bool CamRecordingWindow::presetValueChange(int index) {
  // Refreshed first, so that the index is checked against the presets of the current camera.
  availableSessionPresets();
  if (index < 0 || index >= allSessionPresets_.size() || isRecording())
    return false;
  const QString preset = allSessionPresets_[index].preset;
  // Without a camera there is nothing to apply; the preset is just remembered and used when one is
  // chosen.
  if (!selectedVideo_.isNull() && !applyVideo(selectedVideo_, preset)) {
    // Choosing an entry has already moved its tick. Rebuilding puts the tick back on the preset
    // that is still in use.
    createCaptureMenu();
    return false;
  }
  preset_ = preset;
  createCaptureMenu();
  return true;
}

// Fills the one menu object anew from the current lists and selection. Later calls reuse the
// object, so callers get the same pointer each time, but the actions from an earlier call are
// gone.
QMenu *CamRecordingWindow::createCaptureMenu() {
  if (!recordingMenu_) {
    recordingMenu_ = new QMenu(view_);
    recordingMenu_->setObjectName("recordingMenu");
    recordingMenu_->setMinimumWidth(200);
  }
  QMenu *menu = recordingMenu_;
  menu->clear();
  const auto item = [menu](const QString &title, bool ticked, auto onChoose) {
    QAction *a = menu->addAction(title);
    a->setCheckable(true);
    a->setChecked(ticked);
    QObject::connect(a, &QAction::triggered, menu, onChoose);
    return a;
  };
  menuHeader(menu, tr("Video"));
  for (int i = 0; i < videoDevices_.size(); ++i)
    item(videoDevices_[i].name, videoDevices_[i].id == selectedVideo_.id, [this, i] {
      // The entry remembers an index, not a device, so it is checked against the list as it stands
      // when the entry is chosen.
      if (i < videoDevices_.size())
        setSelectedVideoDevice(videoDevices_[i]);
      // Rebuilt whether or not the device could be opened, so the ticks show the real selection.
      createCaptureMenu();
    });
  menu->addSeparator();
  // A still has no sound, so the audio section is left out altogether.
  if (!isImageCapture_) {
    menuHeader(menu, tr("Audio"));
    for (int i = 0; i < audioDevices_.size(); ++i)
      item(audioDevices_[i].name, audioDevices_[i].input == selectedAudio_.input, [this, i] {
        if (i < audioDevices_.size())
          setSelectedAudioDevice(audioDevices_[i]);
        createCaptureMenu();
      });
    menu->addSeparator();
  }
  menuHeader(menu, tr("Preset"));
  const QStringList names = availableSessionPresets();
  // names and allSessionPresets_ were filled together just above, so the same index fits both.
  for (int i = 0; i < names.size(); ++i)
    item(names[i], allSessionPresets_[i].preset == preset_, [this, i] { presetValueChange(i); });
  return menu;
}

// ---- picture and window ----

void CamRecordingWindow::pictureChanged() {
  const QSize size = session()->session().videoSize();
  // Applying a camera again at the same size, or switching between two that both give 1280 x 720,
  // leaves the window as it is. An empty size means that no picture size is known yet.
  if (size.isEmpty() || size == pictureSize_)
    return;
  pictureSize_ = size;
  changeWindowFrameForPicture(size, visibleScreen());
}

void CamRecordingWindow::changeWindowFrameForPicture(const QSize &picture,
                                                     const QSizeF &visibleScreen) {
  // Zero or negative sides would give the scaling no usable proportions.
  if (picture.width() <= 0 || picture.height() <= 0)
    return;
  view_->layoutForPicture(g::cameraPictureSize(QSizeF(picture), visibleScreen));
}

void CamRecordingWindow::onFrame(const QImage &frame) {
  // The preview is updated first, so the user sees the very frame that is then saved.
  view_->setFrame(frame);
  if (isImageCapture_ && isCaptureClicked_) {
    {
      // save takes the same lock itself, so this inner block gives it back before save is called.
      QMutexLocker locker(&lock_);
      head_ = frame;
    }
    // Cleared before saving, so that one click takes one picture even though further frames
    // follow.
    isCaptureClicked_ = false;
    save();
  }
}

void CamRecordingWindow::save() {
  QString path;
  bool written = false;
  {
    QMutexLocker locker(&lock_); // held only while the frame is read and written
    path = RecordingFiles::newStill();
    // An empty path, an empty frame and a failed write all count as not written, and the error
    // branch below handles them alike.
    written = !path.isEmpty() && !head_.isNull() && head_.save(path, "PNG");
  }
  if (!written) {
    // A failed write can leave an incomplete file behind. The window stays open, so the user can
    // try again.
    if (!path.isEmpty())
      QFile::remove(path);
    tellUser(tr("The picture could not be saved in Korvel's temporary folder."));
    return;
  }
  // The lock is free again before anything can dismiss the window.
  if (RecorderHost *host = RecorderHost::current())
    host->openCanvasForWebcamImage(path);
  emit stillSaved(path);
  // Comes last, because the host and the listeners of stillSaved should have the path before the
  // window goes away.
  lifecycle_->dismiss();
}

void CamRecordingWindow::updateAudioLevels() {
  lifecycle_->updateAudioLevels();
}

// ---- recording ----

void CamRecordingWindow::startRecording() {
  // In still mode the click only sets a flag, and onFrame does the work when the next picture
  // arrives. Without a camera no frame would come, so the user is told instead of being left
  // waiting.
  if (isImageCapture_) {
    if (!session()->session().hasVideoInput()) {
      updateStillButton();
      tellUser(tr("No camera is open to take the picture. Choose a camera in the settings."));
      return;
    }
    isCaptureClicked_ = true; // the next frame is taken
    return;
  }
  lifecycle_->start();
}

// There is nothing to prepare for a camera, so this accepts every start and leaves the error text
// unused.
bool CamRecordingWindow::prepareRecording(RecordingOptions *options, QString *) {
  *options = RecordingOptions{0, false};
  return true;
}

// Switches the control strip between its two states. The settings button is hidden during a
// recording, so the device menu cannot be opened from it then.
void CamRecordingWindow::showRecordingControls(bool recording) {
  buttonTitle_ = recording ? QStringLiteral("Stop") : QStringLiteral("Record");
  view_->startRecording->setVisible(!recording);
  view_->pauseButton->setVisible(recording);
  view_->stopButton->setVisible(recording);
  view_->settingsButon->setVisible(!recording);
  view_->recordingStatusImage->setVisible(recording);
  // A phone or tablet brings no sound level of its own to show.
  view_->audioLevelMeter->setVisible(!isImageCapture_ && !(recording && selectedVideo_.isPhone()));
}

void CamRecordingWindow::pauseRecording() {
  // A still has nothing to pause, so the call is ignored in that mode.
  if (isImageCapture_)
    return;
  lifecycle_->pause();
}

void CamRecordingWindow::stopRecording() {
  lifecycle_->stop();
}

// Only asks for the close; the lifecycle decides when the window really goes, which is why
// mayClose refuses the direct close after calling this.
void CamRecordingWindow::closeThisWindow() {
  lifecycle_->requestClose();
}

} // namespace recording
