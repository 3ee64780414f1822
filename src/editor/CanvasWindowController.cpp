/*
 * Runs one editor window for an image, a video or a GIF, joining the canvas, its document and its
 * selection to the toolbar, popover, zoom, colour and output helpers. The window is built on the
 * first call of window(), so the mode has to be chosen before then. A close request goes to the
 * owner through callbacks; cleanup() detaches observers and content and closes the window, and
 * release() gives up the frame and deletes the controller. The flags cleanedUp_, closingForGood_
 * and sizing_ keep delayed callbacks and nested window events from acting at the wrong time.
 */
#include "editor/CanvasWindowController.h"

#include "appcore/AppDelegate.h"
#include "appcore/menu/EditorMenus.h"
#include "drawing/DrawingNotifications.h"
#include "drawing/SKTDocument.h"
#include "drawing/SKTFreehand.h"
#include "drawing/SKTShapes.h"
#include "drawing/SKTToolPaletteController.h"
#include "drawing/canvas/GraphicsSelection.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "drawing/canvas/SKTZoomingScrollView.h"
#include "editor/EditorColors.h"
#include "editor/EditorToolbar.h"
#include "editor/EditorZoom.h"
#include "editor/EffectPopovers.h"
#include "editor/GraphicContextMenu.h"
#include "editor/ToolActions.h"
#include "editor/hooks/EditorMakerHooks.h"
#include "editor/hooks/EditorOutputHooks.h"
#include "editor/hooks/EditorVideoHooks.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Settings.h"
#include "platform/UndoManager.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceNames.h"
#include "ui/ColorManager.h"
#include "ui/PlainLooks.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextEdit>
#include <QWidget>

#include <cmath>

namespace {

SKTToolPaletteController &palette() {
  return SKTToolPaletteController::sharedToolPaletteController();
}

// The hosted-service results the output library handles for the editor.
const char *const kServiceNames[] = {
    ServiceNames::kLoginResponse,       ServiceNames::kZCLoginResponse,
    ServiceNames::kSessionExpired,      ServiceNames::kUpdatePostConfirmation,
    ServiceNames::kFileNameUpdated,     ServiceNames::kFileTagsUpdated,
    ServiceNames::kFileTagsUpdateError, ServiceNames::kFileNameUpdateError,
};

} // namespace

// observers_ is a bare object that serves as the context of the notification observers and the
// document connections. Destroying it drops them together, before the controller itself goes.
CanvasWindowController::CanvasWindowController(QObject *parent)
    : QObject(parent), observers_(std::make_unique<QObject>()) {
  document_ = new SKTDocument(this);
  selection_ = new GraphicsSelection(this);
  defaultToolTimer_.setSingleShot(true);
  defaultToolTimer_.setInterval(100);
  connect(&defaultToolTimer_, &QTimer::timeout, this, [this] { selectDefaultTool(); });
}

CanvasWindowController::~CanvasWindowController() {
  // Sources of callbacks stop first. The video and GIF content goes next, while the views it was
  // given still exist, and the window goes last.
  defaultToolTimer_.stop();
  observers_.reset();
  if (!cleanedUp_) {
    if (videoContent_)
      videoContent_->cleanup();
    if (makerContent_)
      makerContent_->cleanup();
  }
  videoContent_.reset();
  makerContent_.reset();
  for (SKTGraphicView *canvas :
       {views_.graphicViewImage, views_.graphicViewVideo, views_.graphicViewGif})
    if (canvas)
      canvas->delegate = nullptr;
  if (window_) {
    // Set before the delete so that a late call of window() cannot build a new one.
    closingForGood_ = true;
    window_->removeEventFilter(this);
    delete window_.data();
  }
}

void CanvasWindowController::setOpening(EditorOpening opening) {
  if (!window_)
    opening_ = std::move(opening); // fixed once the window has loaded
  dropHoldUnlessImage();
}

// setImage calls this with the current flag when a new image arrives, so an unsaved capture takes
// the hold even though the flag did not change. A hold that is already there is kept and not taken
// twice.
void CanvasWindowController::setIsSaved(bool saved) {
  saved_ = saved;
  // A movie is on disk already; a capture exists only here until the quit
  // keeps it, so a signal's deadline waits while the main thread is busy.
  if (saved || cleanedUp_ || isVideo() || isGif())
    unsavedHold_.reset();
  else if (!unsavedHold_)
    unsavedHold_.emplace(tr("the unsaved capture open in the editor"));
}

// The mode can change after the hold was taken. This only lets go of it; setIsSaved is where it is
// taken.
void CanvasWindowController::dropHoldUnlessImage() {
  if (isVideo() || isGif())
    unsavedHold_.reset();
}

void CanvasWindowController::setIsGif(bool gif) {
  // Only a real change of the GIF state touches the mode. Passing false to a video editor finds
  // isGif() already false and leaves it a video instead of turning it into an image editor.
  if (!window_ && gif != opening_.isGif())
    opening_.mode = gif ? EditorMode::Gif : EditorMode::Image;
  dropHoldUnlessImage();
}

void CanvasWindowController::setIsVideo(bool video) {
  // The same test as in setIsGif, so passing false to a GIF editor leaves its mode alone.
  if (!window_ && video != opening_.isVideo())
    opening_.mode = video ? EditorMode::Video : EditorMode::Image;
  dropHoldUnlessImage();
}

QWidget *CanvasWindowController::window() {
  // Once closing for good, a missing window stays missing and the result is null, so callers such
  // as SetWindowSize have to test it.
  if (!window_ && !closingForGood_)
    windowDidLoad();
  return window_;
}

void CanvasWindowController::adoptWindowFrame(std::unique_ptr<QWidget> frame,
                                              const EditorViews &views) {
  // Too late to adopt once a window exists; the frame passed in is then destroyed on return.
  if (window_)
    return;
  adoptedFrame_ = std::move(frame);
  // Views are taken only if they were built in this very frame. Otherwise an empty set is kept and
  // windowDidLoad builds new ones.
  adoptedViews_ = adoptedFrame_ && views.window == adoptedFrame_.get() ? views : EditorViews{};
}

std::unique_ptr<QWidget> CanvasWindowController::takeWindowFrame() {
  if (!window_ || !closingForGood_)
    return nullptr; // only a window that has been cleaned up
  // Ownership moves to the unique_ptr before window_ is cleared, so each later return either hands
  // the frame on or destroys it.
  std::unique_ptr<QWidget> frame(window_.data());
  window_ = nullptr;
  frame->removeEventFilter(this);
  frame->hide();
  // A frame that has lost its close button hint is not handed back for another editor; it is
  // destroyed on return.
  if (!frame->windowFlags().testFlag(Qt::WindowCloseButtonHint)) {
    views_ = EditorViews{}; // they go with the frame, now
    return nullptr;
  }
  // The emptied frame goes back to a plain resizable window.
  frame->setMinimumSize(0, 0);
  // Video and GIF editors fix the window's size, and image editors set a minimum, so both limits
  // are lifted for the next user.
  frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // The layout has to go as well as the children, because prepareWindowFrame refuses a frame that
  // still has one.
  delete frame->layout();
  qDeleteAll(frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
  views_ = EditorViews{};
  return frame;
}

// ---------------------------------------------------------------------------
// Set-up

void CanvasWindowController::dressFrame(QWidget *w) {
  w->setObjectName(QStringLiteral("CanvasWindowController"));
  w->setWindowTitle(QStringLiteral("Korvel"));
  // Closing must not delete the widget, since the controller either deletes it or passes the frame
  // on.
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  ui::setPlainBackground(w, QColor(229, 103, 53));
}

void CanvasWindowController::stylePages(const EditorViews &v) {
  const QColor gray = ColorManager::colorCanvasBackgroundColorGray();
  for (QWidget *page : {v.videoParentView, v.gifParentView})
    ui::setPlainBackground(page, gray);
  v.zoomingScrollView->setGroundColor(gray);
}

// Builds and polishes the views in a frame ahead of use, for an editor that adopts them later. The
// result is empty for a null frame or one that already has a layout, which leaves an already built
// frame untouched.
EditorViews CanvasWindowController::prepareWindowFrame(QWidget *frame) {
  if (!frame || frame->layout())
    return {};
  dressFrame(frame);
  EditorViews views = EditorViews::build(frame);
  stylePages(views);
  // Each view on its own: a frame already polished does not polish its
  // children again.
  frame->ensurePolished();
  for (QWidget *w : frame->findChildren<QWidget *>())
    w->ensurePolished();
  // The appearance's looks go on polished views: a style sheet changed on
  // a view not yet polished (the crop buttons have one) can leave the rules
  // of the one before in effect once it is (and the editor does not set an
  // unchanged one again).
  EditorToolbar toolbar(views);
  // Image mode is only a starting point; windowDidLoad applies the icons again for the real mode.
  toolbar.applyIcons(EditorMode::Image);
  frame->layout()->activate();
  return views;
}

void CanvasWindowController::windowDidLoad() {
  QWidget *w = adoptedFrame_ ? adoptedFrame_.release() : new QWidget(nullptr, Qt::Window);
  dressFrame(w);
  // Set before the rest of the set-up, so a nested call of window() returns this widget instead of
  // starting a second build.
  window_ = w;
  // Views built in the frame ahead are fresh ones, as a build now would
  // make them.
  views_ = adoptedViews_.window == w ? adoptedViews_ : EditorViews::build(w);
  adoptedViews_ = {};
  EditorViews &v = views_;

  // The canvas of the mode.
  graphicView_ = isVideo() ? v.graphicViewVideo : isGif() ? v.graphicViewGif : v.graphicViewImage;
  v.pages->setCurrentWidget(isVideo() ? v.videoParentView
                            : isGif() ? v.gifParentView
                                      : static_cast<QWidget *>(v.zoomingScrollView));
  v.vwFooter->setVisible(!isVideo() && !isGif());
  stylePages(v);

  // Every editor starts from the same tool settings.
  AppDelegate *app = AppDelegate::getAppDelegate();
  app->strokeWidth = 5;
  app->setStepIncrementCounter(0);
  app->stepRadius = 50;
  inFullScreenMode_ = false;
  app->magnifyRatio = 2;
  app->eraserSize = 3;
  // Stored ahead of the read below, so the first editor of a profile starts from the same value as
  // later ones.
  storeToolDefaults();
  app->pixelateSize = float(settings::pixelateValue.get());

  // The collaborators.
  toolbar_ = new EditorToolbar(views_, this);
  // The helpers get functions instead of pointers because some answers change or come later.
  // makerContent_, for one, is created further down in setUpModeContent, and graphicView_ may be
  // gone when a helper asks.
  EffectPopovers::Host popHost;
  popHost.canvas = [this] { return graphicView_.data(); };
  popHost.target = [this] { return selectedTool(); };
  popHost.selectedToolDidChange = [this] { selectedToolDidChange(); };
  popHost.chooseTool = [this](SKTToolRow row) { chooseTool(row); };
  popHost.mode = [this] { return mode(); };
  popHost.maker = [this] { return makerContent_.get(); };
  popHost.visibleCentre = [this] { return visibleCanvasCentre(); };
  popovers_ = new EffectPopovers(views_, std::move(popHost), this);
  tools_ = new ToolActions(
      views_, *toolbar_, *popovers_, [this] { return graphicView_.data(); }, this);
  zoom_ = new EditorZoom(
      views_, [this] { return mode(); }, this);
  EditorColors::Host colorHost;
  colorHost.canvas = [this] { return graphicView_.data(); };
  colorHost.target = [this] { return selectedTool(); };
  colorHost.mode = [this] { return mode(); };
  colorHost.backgroundColorChanged = [this](const QColor &c, bool preview) {
    if (makerContent_)
      makerContent_->backgroundColorChanged(c, preview);
  };
  colorHost.refreshGraphicsForVideo = [this](const SKTGraphicList &g) {
    refreshGraphicsForVideo(g);
  };
  colors_ = new EditorColors(views_, std::move(colorHost), this);
  contextMenu_ = new GraphicContextMenu([this] { return graphicView_.data(); },
                                        [this] { clearAllAnnotations(); }, this);

  // Crop controls hidden until crop mode.
  popovers_->setCroppingViewStart(false);
  v.vwGifPreview->hide();

  // An implicit update check once a day or so.
  if (settings::lastUpdatedTimestamp.get() == 0)
    settings::lastUpdatedTimestamp.set(double(QDateTime::currentSecsSinceEpoch()));
  // Whole hours since the stored time, rounded down: 89,999 seconds give 24 and no check, 90,000
  // give 25 and a check. On the first run the time was just set to now, so the result is 0.
  const qint64 hours =
      (QDateTime::currentSecsSinceEpoch() - qint64(settings::lastUpdatedTimestamp.get())) / 3600;
  if (hours >= 25)
    KorvelServiceProvider::sharedInstance()->checkForUpdateImplicit(true);

  // The canvas, its document and the capture.
  for (SKTGraphicView *canvas : {v.graphicViewImage, v.graphicViewVideo, v.graphicViewGif})
    canvas->setAttribute(Qt::WA_StyledBackground);
  graphicView_->delegate = this;
  graphicView_->bindSelection(selection_);
  graphicView_->bindGraphics(document_);
  if (!isVideo()) {
    // An image given through setImage before the window existed wins; otherwise the application's
    // selected image is used.
    if (image_.isNull())
      image_ = app->GetSelectedImage();
    graphicView_->setSelectedImage(image_);
    // Crop history starts again from this image, so nothing from an earlier capture remains in it.
    graphicView_->resetCropHistory(image_);
  }

  toolbar_->applyIcons(mode());
  colors_->loadDefaults();
  v.dragOutsideView->setVisible(!isVideo() && !isGif());
  v.dragOutsideImageView->draggingImage = image_;

  setUpObservers();
  selectedToolDidChange();
  // Comes after the toolbar, popovers and tools, because the content hooks get this controller and
  // may reach them through it.
  setUpModeContent();
  connectControls();
  saved_ = false;
  // Installed near the end, so the resizes and state changes of the set-up itself do not reach the
  // handlers in eventFilter.
  w->installEventFilter(this);

  // Hover highlighting.
  for (QToolButton *b : v.toolButtons())
    toolbar_->addTrackingAreaToButton(b);
  for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
           v.iUndo, v.iRedo, v.fill.button, v.stroke.button, v.fontColor.button, v.fontPanelButton,
           v.thicknessButton, v.saveOnline.button, v.quickSaveOnline.button, v.previewAs.button,
           v.saveLocally.button, v.more.button})
    toolbar_->addTrackingAreaToButton(b);

  zoom_->initializeZoomControls();
  // The arrow is the default tool, chosen once the window has settled (the
  // video content chooses its own).
  if (!isVideo())
    defaultToolTimer_.start();
}

void CanvasWindowController::setUpObservers() {
  auto &center = platform::NotificationCenter::defaultCenter();
  QObject *context = observers_.get();
  // The lambdas hold a weak pointer in addition to the context object, so a notice that arrives
  // late finds null instead of a dead controller.
  QPointer<CanvasWindowController> self(this);
  for (const char *name : kServiceNames) {
    const QString n = QLatin1String(name);
    center.addObserver(
        n, nullptr,
        [self, n](const platform::Notification &note) {
          // Results of the service are dropped once cleanup() has begun, even if this observer is
          // still being served.
          if (self && !self->cleanedUp_)
            EditorOutputHooks::get().serviceNotification(*self, n, note.userInfo);
        },
        context);
  }
  center.addObserver(
      QLatin1String(DrawingNotifications::ViewSelected), nullptr,
      [self](const platform::Notification &note) {
        // Remembers the hovered shape, which keyDown later removes on Delete. A value that is not
        // a widget gives null, the same as no shape.
        if (self)
          self->iCurrentSelectedView_ = qobject_cast<QWidget *>(
              note.userInfo.value(QLatin1String(DrawingNotifications::SelectedViewKey))
                  .value<QObject *>());
      },
      context);
  // The toolbar's glyphs, bars and labels follow an appearance change.
  center.addObserver(
      NSNotification::appAppearanceChanged(), nullptr,
      [self](const platform::Notification &) {
        if (self && !self->cleanedUp_) {
          self->toolbar_->applyIcons(self->mode());
          self->selectedToolDidChange();
        }
      },
      context);
  center.addObserver(
      QLatin1String(DrawingNotifications::ViewUnselected), nullptr,
      [self](const platform::Notification &) {
        if (self)
          self->iCurrentSelectedView_ = nullptr;
      },
      context);
  // Limited to notices sent by the shared palette, unlike the observers above, which accept any
  // sender.
  center.addObserver(
      QLatin1String(DrawingNotifications::SelectedToolDidChange), &palette(),
      [self](const platform::Notification &) {
        if (self)
          self->selectedToolDidChange();
      },
      context);

  // Video editors skip the undo and selection wiring; canUndo and canRedo answer false for them.
  if (isVideo())
    return;
  // The Edit menu follows this editor's own canvas: its undo manager, its
  // graphics and its selection (another window's undo steps do not count).
  if (platform::UndoManager *um = document_->undoManager())
    connect(um, &platform::UndoManager::checkpoint, context, [this] { undoNotification(); });
  connect(document_, &SKTDocument::graphicsInserted, context, [this] { toolAdded(); });
  connect(document_, &SKTDocument::graphicsRemoved, context, [this] { toolSelected(); });
  connect(selection_, &GraphicsSelection::selectionIndexesChanged, context,
          [this] { toolSelected(); });
}

void CanvasWindowController::setUpModeContent() {
  EditorViews &v = views_;
  if (isVideo()) {
    EditorVideoContainers containers{v.videoContainer, v.videoSidePanel, v.playerControlView,
                                     v.graphicViewVideo};
    videoContent_ = EditorVideoHooks::get().makeVideoContent(*this, containers);
    // The player and its canvas are placed by hand, so eventFilter has to see this container's
    // resizes to run layoutVideo again.
    v.videoContainer->installEventFilter(this);
  } else if (isGif()) {
    EditorMakerContainers containers{v.gifFramesPanel, v.vwPreviewAs, v.vwGifPreview,
                                     v.graphicViewGif};
    makerContent_ = EditorMakerHooks::get().makeMakerContent(*this, containers);
    v.vwPreviewAs->show();
    v.sep4->show();
    v.sep2->hide();
  }
}

void CanvasWindowController::connectControls() {
  EditorViews &v = views_;
  connect(v.iUndo, &QToolButton::clicked, this, [this] { undo(); });
  connect(v.iRedo, &QToolButton::clicked, this, [this] { redo(); });
  connect(v.thicknessButton, &QToolButton::clicked, this,
          [this] { popovers_->thicknessToolSelected(views_.thicknessButton); });
  connect(v.btnApplyCrop, &QPushButton::clicked, this, [this] { applyCropDidClicked(); });
  connect(v.cancelCropButton, &QPushButton::clicked, this, [this] { cancelCropDidClicked(); });
  connect(v.saveOnline.button, &QPushButton::clicked, this, [this] { ShareWithZelcor(); });
  connect(v.quickSaveOnline.button, &QPushButton::clicked, this,
          [this] { QuickShareWithZelcor(); });
  connect(v.saveLocally.button, &QPushButton::clicked, this, [this] { saveLocally(); });
  connect(v.more.button, &QPushButton::clicked, this, [this] { popUpSaveMenu(); });
  connect(v.dragOutsideImageView, &DragDropImageView::dragStarted, this,
          [this] { EditorOutputHooks::get().startDragOut(*this, views_.dragOutsideImageView); });
  // Nothing can be undone yet. undoNotification turns the buttons on when the undo manager signals
  // a checkpoint.
  v.iUndo->setEnabled(false);
  v.iRedo->setEnabled(false);
}

void CanvasWindowController::popUpSaveMenu() {
  // popup() returns at once, so the menu must live on after this function. It is deleted when the
  // next one opens, or earlier together with the window.
  delete saveMenu_.data();
  auto *menu = new QMenu(window_);
  menu->setObjectName(QStringLiteral("iSaveMenu"));
  saveMenu_ = menu;
  if (isVideo()) {
    menu->addAction(tr("Email as link"), this, [this] { sendLink(); });
  } else {
    menu->addAction(tr("Copy to clipboard"), this, [this] { copyToClipboard(); })
        ->setShortcut(fileMenuShortcut(QStringLiteral("copyToClipboard")));
    QMenu *email = menu->addMenu(tr("Email"));
    email->addAction(tr("As attachment"), this, [this] { emailAttachment(); });
    email->addAction(tr("As link"), this, [this] { sendLink(); });
    menu->addAction(tr("Print"), this, [this] { print(); })
        ->setShortcut(fileMenuShortcut(QStringLiteral("print")));
    menu->addSeparator();
    menu->addAction(tr("Clear all annotations"), this, [this] { clearAllAnnotations(); });
  }
  menu->popup(QCursor::pos());
}

QMenu *CanvasWindowController::saveMenu() const {
  return saveMenu_;
}

// Writes the default only when nothing is stored, so a value the user chose is kept and later
// launches write nothing.
void CanvasWindowController::storeToolDefaults() {
  if (settings::pixelateValue.isStored())
    return;
  settings::pixelateValue.set(settings::pixelateValue.fallback);
  platform::UserDefaults::standard().synchronize();
}

void CanvasWindowController::warmUp() {
  // The first paint of an editor as high as the screen fills tall rows.
  platform::keepGlobalThreadsReady();
  // The defaults the first editor would otherwise write to disk (once per
  // profile) while it opens.
  storeToolDefaults();
  QWidget scratch(nullptr, Qt::Window);
  // The scratch window is built and polished without ever appearing, and it is destroyed with its
  // views on return.
  scratch.setAttribute(Qt::WA_DontShowOnScreen);
  prepareWindowFrame(&scratch);
}

// ---------------------------------------------------------------------------
// Capture image

void CanvasWindowController::setImage(const QImage &image) {
  image_ = image;
  if (!image.isNull())
    setIsSaved(saved_); // a capture that is not saved yet holds the quit
  AppDelegate::getAppDelegate()->setSelectedImage(image);
  if (!window_ || isVideo() || !graphicView_)
    return;
  graphicView_->setSelectedImage(image);
  graphicView_->resetCropHistory(image);
  views_.dragOutsideImageView->draggingImage = image;
}

// Replaces the picture after an edit such as a crop. Unlike setImage, it fits the window to the
// new size and leaves crop history alone.
void CanvasWindowController::setGraphicImage(const QImage &image) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  app->setSelectedImage(image);
  image_ = image;
  // Sizes are in logical units: an image 2000 pixels wide with a pixel ratio of 2 counts as 1000
  // wide.
  const QSizeF size = image.deviceIndependentSize();
  if (inFullScreenMode_)
    SetWindowSizeFullScreen(size);
  else
    SetWindowSize(size);
  if (graphicView_)
    graphicView_->setSelectedImage(app->GetSelectedImage());
  views_.dragOutsideImageView->draggingImage = image;
  if (settings::autoCopyClipboard.get())
    scheduleAutomaticCopy();
}

void CanvasWindowController::scheduleAutomaticCopy() {
  // The flattened canvas goes to the clipboard a second later. Flattening
  // draws into an image of its own: nothing is added to the live canvas.
  QTimer::singleShot(1000, this, [this] {
    SKTGraphicView *canvas = graphicView_;
    if (!canvas || cleanedUp_)
      return;
    platform::UndoManager *um = canvas->undoManager();
    // Registration is switched back on below only if it was on here, so a caller that had disabled
    // it finds it still disabled.
    const bool registering = um && um->isUndoRegistrationEnabled();
    if (registering)
      um->disableUndoRegistration();
    AppDelegate::getAppDelegate()->copyToClipboardImageAutomatically(canvas->imageRepresentation());
    if (registering)
      um->enableUndoRegistration();
  });
}

// ---------------------------------------------------------------------------
// Sizing

void CanvasWindowController::applyWindowFrame(const QRectF &frame) {
  if (!window_)
    return;
  // Kept in the layout code's screen coordinates, before the conversion to Qt's.
  lastWindowFrame_ = frame;
  const ScreenGeometry screen = ScreenInfo::get().mainScreen();
  const QRectF qt = screen.toQt(frame);
  // The frame includes the title bar; the window's own geometry does not.
  const QRect client = QRectF(qt.x(), qt.y() + EditorSizing::kTitleBar, qt.width(),
                              std::max(1.0, qt.height() - EditorSizing::kTitleBar))
                           .toAlignedRect();
  // The old value is restored at the end instead of false, because SetWindowSize calls this with
  // the flag already set. The deferred call from the timer finds it clear and needs it set here.
  const bool was = sizing_;
  sizing_ = true;
  window_->setGeometry(client);
  // windowDidResize compares against this size and the timer below to tell our own resize from one
  // made by the user.
  appliedClientSize_ = client.size();
  frameApplied_.start();
  sizing_ = was;
}

// Fits the window to a capture, by mode: video and GIF windows get a fixed size, image windows a
// minimum and a fitted frame. A call made while sizing is under way returns at once, which stops a
// resize from starting another.
void CanvasWindowController::SetWindowSize(const QSizeF &size) {
  QWidget *w = window();
  if (!w || sizing_)
    return;
  const bool was = sizing_;
  sizing_ = true;
  const ScreenGeometry screen = ScreenInfo::get().mainScreen();
  const QRectF visible = screen.visibleFrame();
  EditorViews &v = views_;
  v.vwFooter->setVisible(!isVideo() && !isGif());
  if (isVideo()) {
    videoTrackSize_ = size;
    const EditorSizing::VideoLayout layout = EditorSizing::videoLayout(size, screen);
    if (!size.isEmpty()) {
      const QSize fixed = layout.windowFrame.size().toSize();
      // The fixed size comes before the frame, since setGeometry is bound by the widget's limits.
      // A layout 722 high gives 700 here, and a tiny one still gives at least 1.
      w->setFixedSize(QSize(fixed.width(), std::max(1, fixed.height() - 22)));
      applyWindowFrame(layout.windowFrame);
      layoutVideo();
      if (videoContent_)
        videoContent_->enableControls(true);
    }
  } else if (isGif()) {
    const EditorSizing::GifLayout layout = EditorSizing::gifLayout(screen, kToolbarHeight);
    const QSize fixed = layout.windowFrame.size().toSize();
    w->setFixedSize(QSize(fixed.width(), std::max(1, fixed.height() - 22)));
    applyWindowFrame(
        QRectF(visible.x(), visible.y(), layout.windowFrame.width(), layout.windowFrame.height()));
    gifGraphicFrame_ = layout.gifGraphicFrame;
    if (makerContent_)
      makerContent_->layoutChanged(gifGraphicFrame_);
  } else if (!size.isEmpty()) {
    const EditorSizing::ImageLayout layout = EditorSizing::imageLayout(size, screen);
    lastImageLayout_ = layout;
    // Never larger than what the screen shows: a tall capture scrolls.
    const QSizeF minimum(
        std::min(layout.minimumContentSize.width(), visible.width()),
        std::min(layout.minimumContentSize.height(), visible.height() - EditorSizing::kTitleBar));
    w->setMinimumSize(minimum.toSize().expandedTo(QSize(1, 1)));
    // Lifts any upper limit before the fitted frame is applied, since it would cap the new
    // geometry.
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QRectF frame = layout.fittedWindowFrame;
    if (layout.frameDeferred) {
      QPointer<CanvasWindowController> self(this);
      // Some frames are applied on the next turn of the event loop. The frame is captured by
      // value, and the editor may have been cleaned up by then, so both conditions are tested
      // first.
      QTimer::singleShot(0, this, [self, frame] {
        if (self && !self->cleanedUp_)
          self->applyWindowFrame(frame);
      });
    } else {
      applyWindowFrame(frame);
    }
    v.zoomingScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    v.zoomingScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  sizing_ = was;
}

void CanvasWindowController::SetWindowSizeFullScreen(const QSizeF &size) {
  if (size.isEmpty() || !window())
    return;
  const ScreenGeometry screen = ScreenInfo::get().mainScreen();
  // Only the recorded canvas frame changes; the window itself is left at the size it has.
  lastImageLayout_.canvasFrame = EditorSizing::fullScreenLayout(size, screen).canvasFrame;
}

// Fits the drawing canvas over the picture area of the player, so that annotations line up with
// the movie. It runs from SetWindowSize and whenever the container is resized.
void CanvasWindowController::layoutVideo() {
  EditorViews &v = views_;
  if (!v.videoContainer || !v.graphicViewVideo)
    return;
  const QSizeF container = v.videoContainer->size();
  const QRectF player = EditorSizing::playerFrame(container, videoTrackSize_);
  const QRectF canvas = EditorSizing::aspectFit(videoTrackSize_, player);
  v.graphicViewVideo->setVideoSize(videoTrackSize_);
  v.graphicViewVideo->setGeometry(canvas.toAlignedRect());
  // The zoom maps movie units to screen units: a track 1920 wide shown 960 wide gives 0.5. Before
  // the track size is known, 1.0 avoids dividing by zero.
  v.graphicViewVideo->setZoomFactor(
      videoTrackSize_.width() > 0 ? canvas.width() / videoTrackSize_.width() : 1.0);
  // The canvas has to lie above its siblings in the container to be seen and to take the mouse.
  v.graphicViewVideo->raise();
  if (videoContent_)
    videoContent_->layoutChanged(canvas);
}

void CanvasWindowController::windowDidEnterFullScreen() {
  if (isVideo())
    return;
  inFullScreenMode_ = true;
  SetWindowSizeFullScreen(
      AppDelegate::getAppDelegate()->GetSelectedImage().deviceIndependentSize());
}

void CanvasWindowController::windowDidExitFullScreen() {
  if (isVideo())
    return;
  SetWindowSize(AppDelegate::getAppDelegate()->GetSelectedImage().deviceIndependentSize());
  // Cleared last, so resize events caused by the call above still count as full screen and
  // windowDidResize ignores them.
  inFullScreenMode_ = false;
}

void CanvasWindowController::windowDidResize() {
  // Only image windows outside full screen are pulled back to their fitted frame. sizing_ marks a
  // resize that this class is making itself.
  if (isVideo() || isGif() || inFullScreenMode_ || sizing_ || !window_)
    return;
  // The window keeps the frame its capture gives it. A size the window
  // system settles on just after a frame was set is left alone, so the
  // two never chase each other.
  if (window_->size() == appliedClientSize_ ||
      (frameApplied_.isValid() && frameApplied_.elapsed() < 250))
    return;
  SetWindowSize(AppDelegate::getAppDelegate()->GetSelectedImage().deviceIndependentSize());
}

void CanvasWindowController::showWindow() {
  QWidget *w = window();
  w->show();
  // The window settles now, before the window system asks for its first
  // frame: the scroll view shows the scroll bars the capture needs and the
  // layouts take them in. A 4K frame painted and then laid out again would
  // be painted and sent twice. (QAbstractScrollArea shows and hides its
  // bars through a queued call to itself; should that change, the frame
  // is only painted twice, as before: EditorIsLaidOutBeforeItsFirstFrame
  // says so.)
  if (views_.zoomingScrollView)
    QCoreApplication::sendPostedEvents(views_.zoomingScrollView, QEvent::MetaCall);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  w->raise();
  w->activateWindow();
}

bool CanvasWindowController::isFullScreen() const {
  return window_ && window_->isFullScreen();
}

// ---------------------------------------------------------------------------
// Window events

bool CanvasWindowController::eventFilter(QObject *watched, QEvent *event) {
  if (watched == window_) {
    switch (event->type()) {
    case QEvent::Close:
      // A close from the user is refused here and turned into a request, since unsaved work may
      // need a question first. When cleanup() has set closingForGood_, the event goes through to
      // the window.
      if (!closingForGood_) {
        event->ignore();
        if (closeEnabled_)
          closeThisWindow();
        return true;
      }
      break;
    case QEvent::Resize:
      windowDidResize();
      break;
    case QEvent::WindowStateChange:
      // State changes also arrive for minimising, so the flag is compared with the real state and
      // each switch is handled once.
      if (window_->isFullScreen() && !inFullScreenMode_)
        windowDidEnterFullScreen();
      else if (!window_->isFullScreen() && inFullScreenMode_)
        windowDidExitFullScreen();
      break;
    case QEvent::MouseButtonPress:
      closeSliderPopups();
      break;
    case QEvent::KeyPress:
      if (keyDown(static_cast<QKeyEvent *>(event)))
        return true;
      break;
    default:
      break;
    }
  } else if (watched == views_.videoContainer && event->type() == QEvent::Resize) {
    layoutVideo();
  }
  return QObject::eventFilter(watched, event);
}

bool CanvasWindowController::keyDown(QKeyEvent *event) {
  // Only Delete and Backspace remove the overlay shape under the pointer,
  // and the removal can be undone.
  if (event->key() != Qt::Key_Delete && event->key() != Qt::Key_Backspace)
    return false;
  QPointer<QWidget> shape = iCurrentSelectedView_;
  if (!shape || !shape->parentWidget())
    return false;
  QPointer<QWidget> parent = shape->parentWidget();
  const QRect geometry = shape->geometry();
  // Detaching the shape removes it from the canvas without deleting it, so undo can bring the same
  // widget back.
  shape->hide();
  shape->setParent(nullptr);
  iCurrentSelectedView_ = nullptr;
  if (platform::UndoManager *um = document_->undoManager()) {
    // Weak pointers let the undo step outlive the shape or its canvas; it then does nothing.
    um->registerUndo(
        [shape, parent, geometry] {
          if (shape && parent) {
            shape->setParent(parent);
            // Changing a widget's parent moves it to (0, 0) and hides it, so the geometry and
            // show() have to follow the new parent.
            shape->setGeometry(geometry);
            shape->show();
          }
        },
        this);
    um->setActionName(tr("Delete"));
  }
  return true;
}

void CanvasWindowController::setCloseButtonEnabled(bool enabled) {
  closeEnabled_ = enabled;
  // Changing a window flag hides a shown window in Qt, so the flag is touched only when the hint
  // differs.
  if (window_ && window_->windowFlags().testFlag(Qt::WindowCloseButtonHint) != enabled)
    window_->setWindowFlag(Qt::WindowCloseButtonHint, enabled);
}

// ---------------------------------------------------------------------------
// Closing and teardown

void CanvasWindowController::closeThisWindow() {
  // The close button does nothing more until this close is settled.
  closeEnabled_ = false;
  // Saved work needs no question. Without saved work and without a callback to ask through, the
  // close is given up and the button works again.
  if (saved_) {
    if (videoContent_)
      videoContent_->prepareToClose(false);
    dismissEditor();
    return;
  }
  if (!askSaveBeforeClosing) {
    closeEnabled_ = true;
    return; // nobody to ask: keep the unsaved capture open
  }
  QPointer<CanvasWindowController> self(this);
  // The answer may come after the editor is gone, hence the weak pointer.
  askSaveBeforeClosing([self](int code) {
    if (self)
      self->alertEnded_code(code);
  });
}

// Settles the question about unsaved work. Code 1 shares the capture and does not dismiss the
// editor here, -1 dismisses it without saving, and any other code just leaves it open with the
// close button working again.
void CanvasWindowController::alertEnded_code(int code) {
  closeEnabled_ = true;
  if (code == 1) {
    QuickShareWithZelcor();
  } else if (code == -1) {
    if (videoContent_)
      videoContent_->prepareToClose(true);
    dismissEditor();
  }
}

void CanvasWindowController::dismissEditor() {
  // The owner does the closing; without a callback the editor stays as it is.
  if (onDismissRequested)
    onDismissRequested();
}

void CanvasWindowController::cleanup() {
  if (cleanedUp_)
    return;
  // Set before the work begins, so a nested call returns at once and the delayed callbacks that
  // test it stay quiet.
  cleanedUp_ = true;
  unsavedHold_.reset();
  defaultToolTimer_.stop();
  observers_.reset(); // no notification reaches the editor from here on
  if (videoContent_)
    videoContent_->cleanup();
  if (makerContent_)
    makerContent_->cleanup();
  if (popovers_)
    popovers_->closeSliderPopups();
  EditorColors::closePanels();
  AppDelegate *app = AppDelegate::getAppDelegate();
  app->clearSelectedImage();
  app->iSelectedVideoUrl = QUrl();
  if (graphicView_) {
    // Editing ends while the delegate is still connected. The delegate is then cut off before the
    // image is cleared, so clearing it cannot call back into this object.
    graphicView_->stopEditing();
    graphicView_->delegate = nullptr;
    graphicView_->clearImage();
  }
  selectedTool_.reset();
  iCurrentSelectedView_ = nullptr;
  if (tools_)
    tools_->clearLastSelectedGraphicString();
  image_ = QImage();
  if (window_) {
    // Without this flag eventFilter would ignore the close below and treat it as a request from
    // the user.
    closingForGood_ = true;
    window_->close();
  }
}

void CanvasWindowController::report(const QString &message) {
  if (presentError)
    presentError(message);
}

void CanvasWindowController::reportError(const QString &message) {
  report(message);
}

void CanvasWindowController::release() {
  // takeWindowFrame gives the frame up only when this flag is set, so it must come before that
  // call.
  closingForGood_ = true;
  // Collaborators that refer to the views go before the views do.
  delete contextMenu_;
  contextMenu_ = nullptr;
  // If nobody takes the frame through onFrameReleased, the unique_ptr destroys it at the end of
  // this function.
  std::unique_ptr<QWidget> frame = takeWindowFrame();
  if (frame && onFrameReleased) {
    onFrameReleased(std::move(frame));
  } else if (window_) {
    QWidget *w = window_.data();
    window_ = nullptr;
    w->hide();
    w->close();
    w->deleteLater();
  }
  // Deferred, because release may be reached from one of the controller's own callbacks.
  deleteLater();
}

// ---------------------------------------------------------------------------
// Output: everything that leaves the editor goes through the hooks

void CanvasWindowController::QuickShareWithZelcor() {
  EditorOutputHooks::get().QuickShareWithZelcor(*this);
}
void CanvasWindowController::copyToClipboard() {
  EditorOutputHooks::get().copyToClipboard(*this);
}
void CanvasWindowController::saveLocally() {
  EditorOutputHooks::get().saveLocally(*this);
}
void CanvasWindowController::btnSaveAsVideoAction() {
  EditorOutputHooks::get().btnSaveAsVideoAction(*this);
}
void CanvasWindowController::btnSaveAsGifAction() {
  EditorOutputHooks::get().btnSaveAsGifAction(*this);
}
void CanvasWindowController::ShareWithZelcor() {
  EditorOutputHooks::get().ShareWithZelcor(*this);
}
void CanvasWindowController::EditNameAndTags() {
  EditorOutputHooks::get().EditNameAndTags(*this);
}
void CanvasWindowController::emailAttachment() {
  EditorOutputHooks::get().emailAttachment(*this);
}
void CanvasWindowController::sendLink() {
  EditorOutputHooks::get().sendLink(*this);
}
void CanvasWindowController::print() {
  EditorOutputHooks::get().print(*this);
}
void CanvasWindowController::clearAllAnnotations() {
  EditorOutputHooks::get().clearAllAnnotations(*this);
}

void CanvasWindowController::showAnnotationForSpecificTime() {
  if (videoContent_)
    videoContent_->showAnnotationForSpecificTime();
}

// ---------------------------------------------------------------------------
// Edit menu and its state

void CanvasWindowController::undo() {
  if (graphicView_)
    graphicView_->undo();
}
void CanvasWindowController::redo() {
  if (graphicView_)
    graphicView_->redo();
}
void CanvasWindowController::selectAll() {
  if (graphicView_)
    graphicView_->selectAll();
}
void CanvasWindowController::deselectAll() {
  if (graphicView_)
    graphicView_->deselectAll();
}

bool CanvasWindowController::canUndo() const {
  return !isVideo() && graphicView_ && graphicView_->canUndo();
}
bool CanvasWindowController::canRedo() const {
  return !isVideo() && graphicView_ && graphicView_->canRedo();
}

// Sets the two Edit menu items from the counts. With three graphics and one selected both are on;
// with all three selected only Deselect All is; with no graphics both are off.
void CanvasWindowController::toolSelected() {
  if (!graphicView_)
    return;
  AppDelegate *app = AppDelegate::getAppDelegate();
  const qsizetype g = graphicView_->graphics().size();
  const qsizetype s = graphicView_->selectionIndexes().size();
  if (g == 0) {
    app->enableSelectAllButton(false);
    app->enableDeselectAllButton(false);
    return;
  }
  app->enableDeselectAllButton(s != 0);
  app->enableSelectAllButton(s != g);
}

void CanvasWindowController::toolAdded() {
  if (graphicView_ && graphicView_->graphics().size() >= 2)
    AppDelegate::getAppDelegate()->enableSelectAllButton(true);
}

// Each checkpoint of the undo manager marks the capture as changed and brings the menu items and
// the toolbar buttons up to date together.
void CanvasWindowController::undoNotification() {
  saved_ = false;
  AppDelegate *app = AppDelegate::getAppDelegate();
  app->enableRedoButton(canRedo());
  app->enableUndoButton(canUndo());
  if (views_.iUndo)
    views_.iUndo->setEnabled(canUndo());
  if (views_.iRedo)
    views_.iRedo->setEnabled(canRedo());
  toolSelected();
}

// ---------------------------------------------------------------------------
// Tools, popovers, crop

bool CanvasWindowController::performToolAction(const QString &name, QObject *sender) {
  // Answers false before the window has loaded, since the tools are created with it.
  return tools_ && tools_->perform(name, sender);
}

void CanvasWindowController::chooseTool(SKTToolRow row, QObject *sender) {
  if (tools_)
    tools_->choose(row, sender);
}

QString CanvasWindowController::lastSelectedGraphicString() const {
  return tools_ ? tools_->lastSelectedGraphicString() : QString();
}

void CanvasWindowController::selectedToolDidChange() {
  if (tools_)
    tools_->selectedToolDidChange();
}

void CanvasWindowController::closeSliderPopups() {
  if (popovers_)
    popovers_->closeSliderPopups();
}

void CanvasWindowController::selectDefaultTool() {
  // The timer is stopped in cleanup(); this test also covers a timeout already on its way.
  if (!cleanedUp_)
    chooseTool(SKTToolRow::Arrow);
}

SKTGraphicPtr CanvasWindowController::selectedTool() const {
  if (!selectedTool_ || !graphicView_)
    return nullptr;
  // Only while it is still selected on this canvas: a deselected or deleted
  // graphic gets no slider, colour or font change.
  for (const SKTGraphicPtr &g : graphicView_->selectedGraphics())
    if (g == selectedTool_)
      return selectedTool_;
  // A graphic that is still being drawn is accepted too, even if the selection does not list it
  // yet.
  if (graphicView_->creatingGraphic() == selectedTool_)
    return selectedTool_;
  return nullptr;
}

void CanvasWindowController::applyCropDidClicked() {
  if (!graphicView_)
    return;
  const QImage cropped = graphicView_->getCropImage();
  if (cropped.isNull())
    return; // nothing to cut: crop mode stays
  // In a GIF editor the crop goes to the maker content, and neither image_ nor the window's size
  // is changed.
  if (isGif()) {
    if (makerContent_)
      makerContent_->applyCroppedImage(cropped);
    chooseTool(SKTToolRow::Line, views_.toolButton(SKTToolRow::Line));
    popovers_->setCroppingViewStart(false);
    return;
  }
  // The new image resizes the window first. Leaving crop mode and resetting the zoom follow, so
  // the default zoom is worked out for the cropped picture.
  setGraphicImage(cropped);
  chooseTool(SKTToolRow::Line, views_.toolButton(SKTToolRow::Line));
  popovers_->setCroppingViewStart(false);
  zoomCanvasScrollViewToDefault();
}

void CanvasWindowController::cancelCropDidClicked() {
  // The crop view is removed before the tool changes, and the image stays as it was.
  if (graphicView_)
    graphicView_->removeCropView();
  chooseTool(SKTToolRow::Line, views_.toolButton(SKTToolRow::Line));
  popovers_->setCroppingViewStart(false);
}

// Finds the middle of the part of the canvas that can be seen, in unzoomed canvas units. A canvas
// at zoom 2, scrolled to (400, 300) in an 800 by 600 viewport, has its visible centre at (800,
// 600), which gives (400, 300).
QPointF CanvasWindowController::visibleCanvasCentre() const {
  SKTGraphicView *canvas = graphicView_;
  if (!canvas)
    return {};
  const double zoom = canvas->zoomFactor() > 0 ? canvas->zoomFactor() : 1.0;
  QWidget *viewport = canvas->parentWidget();
  if (auto *scroll = isGif() ? views_.gifScrollView : views_.zoomingScrollView;
      scroll && !isVideo() && scroll->viewport())
    viewport = scroll->viewport();
  QRectF shown = QRectF(canvas->rect());
  if (viewport && viewport != canvas) {
    // The viewport's corner is expressed in canvas coordinates, which takes the scroll offset into
    // account. mapFrom needs the viewport to be an ancestor of the canvas.
    const QRect visible = QRect(canvas->mapFrom(viewport, QPoint(0, 0)), viewport->size());
    shown = QRectF(visible.intersected(canvas->rect()));
  }
  // A canvas that is scrolled away or not laid out yet has no visible part, so its full area is
  // used.
  if (shown.isEmpty())
    shown = QRectF(canvas->rect());
  return shown.center() / zoom;
}

// ---------------------------------------------------------------------------
// GIF mode

void CanvasWindowController::setGifFramesDataForEdit(const QVariantMap &frames) {
  // Called for its side effect: it loads the window, and with it the maker content the frames go
  // to.
  window();
  if (makerContent_)
    makerContent_->setGifFramesDataForEdit(frames);
}

void CanvasWindowController::setImagesToCreateGiforMovie(const QList<QImage> &images) {
  window();
  if (makerContent_)
    makerContent_->setImagesToCreateGiforMovie(images);
}

// ---------------------------------------------------------------------------
// EditorDocumentAccess

QImage CanvasWindowController::imageRepresentation() {
  // Before the window has loaded there is no canvas to flatten, so the plain capture is returned.
  if (!graphicView_)
    return image_;
  QImage flat = graphicView_->imageRepresentation();
  // An opaque capture stays opaque, in its own pixel format.
  if (!image_.isNull() && !image_.hasAlphaChannel() && flat.format() != image_.format())
    flat = flat.convertToFormat(image_.format());
  return flat;
}

void CanvasWindowController::zoomCanvasScrollViewToDefault() {
  if (zoom_)
    zoom_->zoomCanvasScrollViewToDefault();
}

// ---------------------------------------------------------------------------
// GraphicViewDelegate

void CanvasWindowController::toolDidSelect(SKTGraphicPtr graphic) {
  // Deselecting does not clear selectedTool_. The accessor selectedTool() checks on each call
  // whether the graphic is still selected, so a stale one is not handed out.
  if (graphic) {
    selectedTool_ = graphic;
    if (videoContent_)
      videoContent_->graphicSelected(graphic, EditorColors::sharedColorPanelVisible());
  }
  if (!popovers_)
    return;
  // A slider popover stays open only while a graphic of its own kind is selected. Selecting a
  // magnifier closes the other two, and selecting nothing closes all three.
  if (!(graphic && graphic->isMagnifier()))
    popovers_->closeMagnifier();
  if (!(graphic && graphic->isPixelate()))
    popovers_->closePixelate();
  if (!std::dynamic_pointer_cast<SKTEraser>(graphic))
    popovers_->closeEraser();
}

void CanvasWindowController::doubleClickSelected(bool isDoubleClick) {
  if (colors_)
    colors_->doubleClickSelected(isDoubleClick);
}
void CanvasWindowController::mouseEnteredGraphic(SKTGraphicPtr graphic) {
  if (tools_)
    tools_->mouseEnteredGraphic(graphic);
}
void CanvasWindowController::mouseExitedGraphic(SKTGraphicPtr) {
  if (tools_)
    tools_->mouseExitedGraphic();
}
void CanvasWindowController::setImageInCanvas(const QImage &image) {
  setGraphicImage(image);
}
void CanvasWindowController::magnifyValue(double ratio) {
  if (popovers_)
    popovers_->magnifyValue(ratio);
}
void CanvasWindowController::pixelateValue(double size) {
  if (popovers_)
    popovers_->pixelateValue(size);
}
void CanvasWindowController::addGraphicsForVideo(SKTGraphicPtr graphic) {
  if (videoContent_)
    videoContent_->addGraphicsForVideo(graphic);
}
void CanvasWindowController::deleteGraphicsForVideo(const SKTGraphicList &graphics) {
  if (videoContent_)
    videoContent_->deleteGraphicsForVideo(graphics);
}
// Reached from the canvas as its delegate and from the colour helper through its host callback; it
// does nothing outside video mode.
void CanvasWindowController::refreshGraphicsForVideo(const SKTGraphicList &graphics) {
  if (videoContent_)
    videoContent_->refreshGraphicsForVideo(graphics);
}
void CanvasWindowController::mouseClickedGraphic() {
  // Popovers close in every mode on a click, before the video content hears of it.
  closeSliderPopups();
  if (videoContent_)
    videoContent_->mouseClickedGraphic();
}
void CanvasWindowController::didClickUndo() {
  zoomCanvasScrollViewToDefault();
}
void CanvasWindowController::rightMouseDownGraphic(SKTGraphicPtr graphic) {
  if (contextMenu_)
    contextMenu_->rightMouseDownGraphic(graphic);
}
void CanvasWindowController::addedArrowCaptionGraphic_withEvent(SKTGraphicPtr, QMouseEvent *event) {
  if (tools_)
    tools_->addedArrowCaptionGraphic_withEvent(event);
}
void CanvasWindowController::graphicDrawnSelected(bool) {}
void CanvasWindowController::graphicAddedForEditing() {
  if (!graphicView_ || !colors_)
    return;
  if (auto *edit = qobject_cast<QTextEdit *>(graphicView_->editingView()))
    connect(edit, &QTextEdit::selectionChanged, colors_, &EditorColors::textSelected,
            Qt::UniqueConnection);
}
