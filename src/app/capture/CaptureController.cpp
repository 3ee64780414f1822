#include "app/capture/CaptureController.h"

#include "app/capture/AccountSession.h"
#include "app/capture/CaptureClipboard.h"
#include "app/capture/CaptureNeighbours.h"
#include "app/capture/CapturePrompts.h"
#include "app/capture/ImageInfoManager.h"
#include "app/capture/TrackDimensions.h"
#include "app/capture/UpdateAnswer.h"
#include "appcore/AppDelegate.h"
#include "editor/CanvasWindowController.h"
#include "editor/hooks/EditorVideoHooks.h"
#include "platform/Dispatch.h"
#include "platform/Settings.h"
#include "platform/grab/ImageMemory.h"
#include "platform/grab/ScreenGrabber.h"
#include "platform/grab/ServerSideStore.h"

#include <QBackingStore>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <malloc.h>
#include <utility>

namespace {
// Long enough for the editor's first frame to reach the screen first.
constexpr int kSpareBlockDelayMs = 500;
} // namespace

CaptureController::CaptureController(AppDelegate *app, const Parts &parts, QObject *parent)
    : QObject(parent), app_(app), grabber_(parts.grabber), prompts_(parts.prompts),
      neighbours_(parts.neighbours), imageInfo_(parts.imageInfo) {
  if (!neighbours_) {
    unwired_ = std::make_unique<CaptureNeighbours>();
    neighbours_ = unwired_.get();
  }
  updates_ = std::make_unique<UpdateAnswer>(*this);
  account_ = std::make_unique<AccountSession>(*this, parts.keyring);
}

CaptureController::~CaptureController() {
  if (!editor_)
    return;
  if (canvas()) { // still the application's editor: let go of it first
    app_->setCanvas(nullptr);
    app_->isCanvasLoaded = false;
  }
  delete editor_.data();
}

// ---- gates ----

bool CaptureController::hasSession() const {
  return app_->sessionSource && !app_->sessionSource().isEmpty();
}

bool CaptureController::forceUpdatePending() {
  return settings::forceUpdate.get();
}

void CaptureController::showForcedUpdateAlert() {
  if (app_->isAlertLoaded)
    return;
  app_->isAlertLoaded = true;
  updates_->showAlert();
}

bool CaptureController::passGates(Handler onAnswer) {
  if (!hasSession())
    return false;
  if (forceUpdatePending()) {
    showForcedUpdateAlert();
    return false;
  }
  if (CanvasWindowController *editor = canvas(); editor && !editor->isSaved()) {
    if (app_->isAlertLoaded)
      return false;
    app_->isAlertLoaded = true;
    editor->setCloseButtonEnabled(false);
    QPointer<CaptureController> self(this);
    prompts_->askSaveCapture([self, onAnswer](int code) {
      if (self)
        (self.data()->*onAnswer)(code);
    });
    return false;
  }
  // A saved capture whose upload is running (its window is off the screen
  // meanwhile) blocks new captures until the upload dismisses it. A saved
  // editor that is on the screen (a file was written) is simply replaced.
  if (!app_->isCanvasLoaded)
    return true;
  CanvasWindowController *editor = canvas();
  return editor && editor->isSaved() && !app_->uploader() && editor->window()->isVisible();
}

bool CaptureController::answerSaveQuestion(int code) {
  app_->isAlertLoaded = false;
  if (canvas())
    canvas()->setCloseButtonEnabled(true);
  if (code == 0)
    return false;
  if (code == 1) {
    // The upload keeps the editor until it has succeeded, so the capture
    // (and its annotations) stays where it is.
    if (canvas())
      canvas()->QuickShareWithZelcor();
  } else {
    dismissCanvas();
  }
  return !app_->isCanvasLoaded;
}

void CaptureController::Click() {
  if (passGates(&CaptureController::canvasClickAlertEnded_code_context))
    platform::dispatchMainAsync([self = QPointer<CaptureController>(this)] {
      if (self)
        self->openNextCanvas();
    });
}

void CaptureController::FullScreenCapture() {
  if (passGates(&CaptureController::fullCanvasClickAlertEnded_code_context))
    platform::dispatchMainAsync([self = QPointer<CaptureController>(this)] {
      if (self)
        self->openNextFullCanvas();
    });
}

void CaptureController::ClickCreateGif() {
  if (passGates(&CaptureController::createGifClickAlertEnded_code_context))
    platform::dispatchMainAsync([self = QPointer<CaptureController>(this)] {
      if (self)
        self->openNextCreateGifCanvas();
    });
}

void CaptureController::ClickFixedRegionCapture(int regionTag) {
  app_->selectedRegioncaptureindex = regionTag;
  if (!passGates(&CaptureController::canvasCustomClickAlertEnded_code_context))
    return;
  if (neighbours_->hasFixedRegionFrame())
    return;
  platform::dispatchMainAfter(300, this,
                              [this, regionTag] { openFixedRegionCaptureWindow(regionTag); });
}

void CaptureController::canvasClickAlertEnded_code_context(int code) {
  if (answerSaveQuestion(code))
    platform::dispatchMainAsync([self = QPointer<CaptureController>(this)] {
      if (self)
        self->openNextCanvas();
    });
}

void CaptureController::fullCanvasClickAlertEnded_code_context(int code) {
  if (answerSaveQuestion(code))
    platform::dispatchMainAsync([self = QPointer<CaptureController>(this)] {
      if (self)
        self->openNextFullCanvas();
    });
}

void CaptureController::createGifClickAlertEnded_code_context(int code) {
  if (answerSaveQuestion(code))
    platform::dispatchMainAsync([self = QPointer<CaptureController>(this)] {
      if (self)
        self->openNextCreateGifCanvas();
    });
}

void CaptureController::canvasCustomClickAlertEnded_code_context(int code) {
  if (answerSaveQuestion(code)) {
    const int index = int(app_->selectedRegioncaptureindex);
    platform::dispatchMainAfter(300, this, [this, index] { openFixedRegionCaptureWindow(index); });
  }
}

// ---- capture steps ----

bool CaptureController::canRecordScreen() const {
  return grabber_ && grabber_->canRecordScreen();
}

void CaptureController::showScreenAccessAlert() {
  prompts_->showScreenAccess(nullptr);
}

void CaptureController::openNextCanvas() {
  if (!canRecordScreen()) {
    showScreenAccessAlert();
    return;
  }
  dismissCanvas();
  stageClock_.start();
  QPointer<CaptureController> self(this);
  grabber_->selectRegion([self](const platform::GrabResult &result) {
    if (self)
      self->finishCapture(result, true);
  });
}

void CaptureController::openNextFullCanvas() {
  if (!canRecordScreen()) {
    showScreenAccessAlert();
    return;
  }
  dismissCanvas();
  stageClock_.start();
  QPointer<CaptureController> self(this);
  grabber_->grabScreenUnderPointer([self](const platform::GrabResult &result) {
    if (self)
      self->finishCapture(result, false);
  });
}

void CaptureController::clickScreenShotWithRegion(const QRect &rect) {
  // The frame lies over the region: it must be off the screen, and the
  // windows under it drawn again, before the pixels are read.
  const bool frameWasUp = neighbours_->hasFixedRegionFrame();
  closeFixedRegionCaptureWindow();
  if (!canRecordScreen()) {
    showScreenAccessAlert();
    return;
  }
  QPointer<CaptureController> self(this);
  const auto grab = [self, rect] {
    if (!self)
      return;
    self->stageClock_.start();
    self->grabber_->grabRect(rect, [self](const platform::GrabResult &result) {
      if (self)
        self->finishCapture(result, true);
    });
  };
  if (frameWasUp)
    platform::dispatchMainAfter(kFrameGoneMs, this, grab);
  else
    grab();
}

void CaptureController::finishCapture(const platform::GrabResult &result, bool copyMerged) {
  times_ = {};
  times_.grab = stageClock_.nsecsElapsed();
  if (result.isCancelled())
    return; // the user changed their mind: no editor, no message
  if (!result.isCaptured()) {
    qWarning("Screen capture failed: %s", qPrintable(result.reason()));
    prompts_->showError(tr("The screen could not be captured. %1").arg(result.reason()));
    return;
  }
  const QImage grabbed = result.image();
  // An editor opened while a fixed-region frame was up is not replaced
  // without asking.
  QPointer<CaptureController> self(this);
  replaceEditorThen([self, grabbed, copyMerged] {
    if (!self)
      return;
    QElapsedTimer clock;
    clock.start();
    const QImage merged =
        self->imageInfo_ ? self->imageInfo_->mergeAppInfoWithImage(grabbed) : grabbed;
    self->times_.strip = clock.nsecsElapsed();
    self->app_->setSelectedImage(merged);

    clock.restart();
    self->copyToClipboardImageAutomatically(copyMerged ? merged : grabbed);
    self->times_.clipboard = clock.nsecsElapsed();

    clock.restart();
    self->handOff({EditorMode::Image, merged});
    self->times_.window = clock.nsecsElapsed();
  });
}

void CaptureController::openNextCreateGifCanvas() {
  if (!canRecordScreen()) {
    showScreenAccessAlert();
    return;
  }
  dismissCanvas();
  handOff({EditorMode::Gif});
  // The maker opened empty holds no capture: closing it, or a capture
  // replacing it, has nothing to ask about until frames are added.
  if (CanvasWindowController *editor = canvas())
    editor->setIsSaved(true);
}

void CaptureController::openFixedRegionCaptureWindow(int regionIndex) {
  if (!canRecordScreen()) {
    showScreenAccessAlert();
    return;
  }
  dismissCanvas();
  closeFixedRegionCaptureWindow();
  if (!neighbours_->openFixedRegionFrame(regionIndex))
    notAvailable(tr("The fixed-region frame window"));
}

void CaptureController::closeFixedRegionCaptureWindow() {
  neighbours_->closeFixedRegionFrame();
}

void CaptureController::ClickCustomizeRegion() {
  if (!neighbours_->openRegionEditor())
    notAvailable(tr("The region editor"));
}

void CaptureController::startScreenRecording() {
  if (!canRecordScreen()) {
    showScreenAccessAlert();
    return;
  }
  if (neighbours_->hasScreenRecorder())
    return;
  if (!neighbours_->openScreenRecorder())
    notAvailable(tr("Screen recording"));
}

void CaptureController::startCamCapture(int deviceIndex) {
  openWebcam(true, deviceIndex, tr("Webcam capture"));
}

void CaptureController::startCamRecoding(int deviceIndex) {
  openWebcam(false, deviceIndex, tr("Webcam recording"));
}

void CaptureController::openWebcam(bool still, int deviceIndex, const QString &feature) {
  if (!neighbours_->isVideoAccess() || neighbours_->cameraCount() <= 0) {
    prompts_->showError(tr("No camera is available."));
    return;
  }
  // The window it replaces is closed properly, so its camera is released.
  neighbours_->DismissWebCamController();
  if (!neighbours_->openWebcam(still, deviceIndex))
    notAvailable(feature);
}

void CaptureController::notAvailable(const QString &what) {
  prompts_->showError(tr("%1 is not available yet.").arg(what));
}

// ---- editor ----

CanvasWindowController *CaptureController::canvas() const {
  // Ours only while the application object still holds it: a dismiss from
  // anywhere lets go of it at once, even though the object is freed later.
  CanvasWindowController *editor = editor_.data();
  return editor && app_->GetCanvas() == static_cast<EditorWindow *>(editor) ? editor : nullptr;
}

void CaptureController::handOff(EditorOpening opening) {
  auto *editor = new CanvasWindowController;
  editor->adoptWindowFrame(std::move(spareEditorFrame_), std::exchange(spareViews_, {}));
  // The frame the editor leaves when it goes is kept for the next one, and
  // the next editor's views are built in it once the program is idle.
  QPointer<CaptureController> road(this);
  editor->onFrameReleased = [road](std::unique_ptr<QWidget> frame) {
    if (!road)
      return;
    road->spareEditorFrame_ = std::move(frame);
    road->spareViews_ = {};
    QTimer::singleShot(0, road.data(), [road] {
      if (road)
        road->prepareSpareViews();
    });
  };
  editor_ = editor;
  app_->setCanvas(editor);
  // The application object's copies of what the editor was opened with.
  app_->isVideo = opening.isVideo();
  app_->isGif = opening.isGif();
  app_->iSelectedVideoUrl = opening.movie;
  app_->iSelectedFileObject = opening.fileRecord;
  const EditorMode mode = opening.mode;
  const QImage image = opening.image;
  editor->setOpening(std::move(opening));
  QPointer<CaptureController> self(this);
  editor->onDismissRequested = [self, editor] {
    if (self && self->canvas() == editor)
      self->dismissCanvas();
  };
  editor->askSaveBeforeClosing = [self](CanvasWindowController::SaveAnswer answer) {
    if (self)
      self->prompts_->askSaveCapture(std::move(answer));
  };
  editor->presentError = [self](const QString &message) {
    if (self)
      self->prompts_->showError(message);
  };
  editor->window(); // loads it
  if (mode == EditorMode::Image) {
    editor->setImage(image);
    editor->SetWindowSize(image.deviceIndependentSize());
  } else if (mode == EditorMode::Gif) {
    editor->SetWindowSize(QSizeF(960, 640));
  }
  // The menu bar is part of the window's layout: in place before the
  // window shows, the first frame is the final one (not repainted whole
  // when the bar pushes the canvas down).
  neighbours_->attachEditorMenus(mode == EditorMode::Gif);
  editor->showWindow();
  app_->isCanvasLoaded = true;
  emit editorOpened(editor);
  // A capture's memory stays held (the editor, the clipboard) past the
  // next hotkey: a spare block is mapped on a worker once the editor has
  // shown, so the next capture does not fault in a fresh screen of pages.
  // Other editors (the maker, a movie) hold no screen block.
  if (mode == EditorMode::Image && !image.isNull())
    QTimer::singleShot(kSpareBlockDelayMs, this, [] {
      QThreadPool::globalInstance()->start([] { platform::topUpLargeImageReserve(1); });
    });
  // A movie's window takes the size of its picture once it shows.
  if (mode == EditorMode::Video && canvas() == editor)
    editor->SetWindowSize(QSizeF(app_->getTrackDimentions(editor->opening().movie)));
}

// ---- the first capture ----

void CaptureController::prepareFirstCapture() {
  if (grabber_)
    grabber_->prepare();
  int stripRows = 0;
  if (imageInfo_) {
    // A strip for a full-width capture: fonts, text layout, window list.
    QImage sample(640, 400, QImage::Format_RGB32);
    sample.fill(Qt::white);
    stripRows = std::max(0, int(imageInfo_->mergeAppInfoWithImage(sample).height()) - 400);
  }
  // Two screen-sized blocks (the grab and its strip share one): the one a
  // capture still holds in its editor or on the clipboard, and a spare for
  // the next. They are kept for the later captures once the first has made
  // them; mapping them now would hold two screens' worth of memory from the
  // launch on.
  QSize largest;
  for (QScreen *screen : QGuiApplication::screens()) {
    const qreal dpr = screen->devicePixelRatio();
    const QSize pixels =
        (QSizeF(screen->size()) * dpr).toSize() + QSize(0, int(std::ceil(stripRows * dpr)));
    if (qint64(pixels.width()) * pixels.height() > qint64(largest.width()) * largest.height())
      largest = pixels;
  }
  if (!largest.isEmpty())
    platform::reserveLargeImages(largest, QImage::Format_RGB32, 2,
                                 platform::ReserveFill::AsImagesReturn);
  prepareEditorFrame();
  if (editorWarmUp)
    editorWarmUp();
  // The first editor adopts views built now, as later ones adopt those
  // built in the frame the last editor left.
  prepareSpareViews();
  // The launch and the readying are done: what the heap freed on the way
  // goes back to the system instead of idling with the program.
  malloc_trim(0);
}

void CaptureController::prepareEditorFrame() {
  QScreen *screen = QGuiApplication::primaryScreen();
  if (spareEditorFrame_ || editor_ || !screen)
    return;
  // The frame an editor adopts (as it adopts the one a closed editor left):
  // its native window exists, and its backing store has been sized to the
  // screen, its memory touched by the display server and painted here
  // once, so the first editor paints into memory that is already mapped on
  // both sides (the store keeps its buffer when the window is smaller).
  auto frame = std::make_unique<QWidget>(nullptr, Qt::Window);
  frame->setAttribute(Qt::WA_DeleteOnClose, false);
  frame->winId();
  if (QBackingStore *store = frame->backingStore()) {
    const QRect all(QPoint(), screen->size());
    platform::resizeStoreWithServerPages(store, all.size());
    store->beginPaint(all);
    if (QPaintDevice *device = store->paintDevice()) {
      QPainter painter(device);
      painter.fillRect(all, Qt::black);
    }
    store->endPaint();
  }
  spareEditorFrame_ = std::move(frame);
}

void CaptureController::prepareSpareViews() {
  if (!spareEditorFrame_ || spareViews_.window || canvas())
    return;
  spareViews_ = CanvasWindowController::prepareWindowFrame(spareEditorFrame_.get());
}

void CaptureController::dismissCanvas() {
  if (!canvas())
    return;
  editor_ = nullptr;
  // The application object's one teardown: menus, shared state, cleanup,
  // window, file record, fixed-region frame; the editor frees itself.
  app_->DismissCanvasWindowController();
  if (!neighbours_->hasUploadWindow())
    neighbours_->applyDockRule();
}

void CaptureController::replaceEditorThen(std::function<void()> open) {
  if (CanvasWindowController *editor = canvas(); editor && !editor->isSaved()) {
    if (app_->isAlertLoaded)
      return;
    app_->isAlertLoaded = true;
    editor->setCloseButtonEnabled(false);
    QPointer<CaptureController> self(this);
    prompts_->askSaveCapture([self, open = std::move(open)](int code) {
      if (!self)
        return;
      self->app_->isAlertLoaded = false;
      if (self->canvas())
        self->canvas()->setCloseButtonEnabled(true);
      if (code == 0)
        return;
      if (code == 1) {
        if (self->canvas())
          self->canvas()->QuickShareWithZelcor();
        return; // the capture stays; nothing replaces it
      }
      // "Don't save": what the editor holds is thrown away.
      if (self->canvas() && self->canvas()->videoContent())
        self->canvas()->videoContent()->prepareToClose(true);
      self->dismissCanvas();
      open();
    });
    return;
  }
  dismissCanvas();
  open();
}

void CaptureController::openCanvasForWebcamImage(const QString &path) {
  const QFileInfo info(path);
  if (!info.exists())
    return; // no file: nothing to open
  if (!info.isFile()) {
    prompts_->showError(tr("Only image files can be opened."));
    return;
  }
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) {
    prompts_->showError(
        tr("The file \"%1\" is not an image Korvel can open.").arg(info.fileName()));
    return;
  }
  openCanvasForImage(image, {});
}

void CaptureController::openCanvasForImage(const QImage &image, FileRecord record) {
  if (image.isNull())
    return;
  QPointer<CaptureController> self(this);
  EditorOpening opening{EditorMode::Image, image, {}, std::move(record)};
  replaceEditorThen([self, opening] {
    if (!self)
      return;
    self->app_->setSelectedImage(opening.image);
    self->copyToClipboardImageAutomatically(opening.image);
    self->handOff(opening);
  });
}

void CaptureController::openCanvasForGifFramesData(const QVariantMap &frames, FileRecord record) {
  QPointer<CaptureController> self(this);
  EditorOpening opening{EditorMode::Gif, {}, {}, std::move(record)};
  replaceEditorThen([self, frames, opening] {
    if (!self)
      return;
    self->handOff(opening);
    if (self->canvas())
      self->canvas()->setGifFramesDataForEdit(frames);
  });
}

void CaptureController::openCanvasInCreateGIForMovie(const QList<QImage> &images) {
  QPointer<CaptureController> self(this);
  replaceEditorThen([self, images] {
    if (!self)
      return;
    self->handOff({EditorMode::Gif});
    if (self->canvas())
      self->canvas()->setImagesToCreateGiforMovie(images);
  });
}

void CaptureController::openRecordingCanvasWithVideoUrl(const QUrl &url, FileRecord record) {
  // A movie that cannot be played opens no editor (an empty or black window
  // would be all the user got) and leaves the open one as it is.
  const QString problem = url.isLocalFile()
                              ? moviePlaybackProblem(url.toLocalFile())
                              : QStringLiteral("Only movies on this computer can be opened.");
  if (!problem.isEmpty()) {
    prompts_->showError(tr("The movie \"%1\" cannot be played. %2")
                            .arg(QFileInfo(url.toLocalFile()).fileName(), problem));
    return;
  }
  QPointer<CaptureController> self(this);
  EditorOpening opening{EditorMode::Video, {}, url, std::move(record)};
  replaceEditorThen([self, opening] {
    if (self)
      self->handOff(opening);
  });
}

// ---- clipboard ----

void CaptureController::copyToClipboardImageAutomatically(const QImage &image) {
  if (settings::autoCopyClipboard.get())
    CaptureClipboard::copyImage(image);
}

void CaptureController::copyToClipboardImage(const QImage &image) {
  CaptureClipboard::copyImage(image);
}

QSize CaptureController::trackDimensions(const QString &moviePath) const {
  return videoTrackDimensions(moviePath);
}

// ---- update answer, stored password, logout ----

void CaptureController::checkForUpdateResponse(const std::optional<QVariantMap> &userInfo) {
  updates_->checkForUpdateResponse(userInfo);
}
void CaptureController::alertEnded_code_context(int code) {
  updates_->alertEnded(code);
}
void CaptureController::downloadComplete() {
  updates_->downloadComplete();
}
void CaptureController::downloadFailed(const QString &error) {
  updates_->downloadFailed(error);
}
bool CaptureController::SetUserPassword(const QString &password) {
  return account_->setUserPassword(password);
}
QString CaptureController::GetUserPassword() {
  return account_->getUserPassword();
}
void CaptureController::logoutUser() {
  account_->logoutUser();
}

void CaptureController::pasteFromClipboard() {
  using CaptureClipboard::PasteSource;
  const PasteSource source =
      CaptureClipboard::readPasteSource(QGuiApplication::clipboard()->mimeData());
  switch (source.kind) {
  case PasteSource::Nothing:
    return;
  case PasteSource::UnsupportedFile:
    prompts_->showError(QStringLiteral("There is not any image file copied to clipboard"));
    return;
  case PasteSource::File:
    openCanvasForWebcamImage(source.path);
    neighbours_->dismissShareFileWindow();
    return;
  case PasteSource::Image:
    openCanvasForImage(source.image, {});
    return;
  case PasteSource::Other:
    if (!neighbours_->showShareFileWindow())
      notAvailable(tr("The Share Files window"));
    return;
  }
}
