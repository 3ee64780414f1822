#include "editor/CanvasWindowController.h"

#include "appcore/AppDelegate.h"
#include "drawing/SKTDocument.h"
#include "drawing/SKTToolPaletteController.h"
#include "drawing/canvas/GraphicsSelection.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "drawing/canvas/SKTZoomingScrollView.h"
#include "editor/hooks/EditorMakerHooks.h"
#include "editor/hooks/EditorOutputHooks.h"
#include "editor/hooks/EditorVideoHooks.h"
#include "platform/UserDefaults.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

CanvasWindowController::CanvasWindowController(QObject *parent) : QObject(parent) {
  document_ = new SKTDocument(this);
  selection_ = new GraphicsSelection(this);
}

CanvasWindowController::~CanvasWindowController() {
  if (!cleanedUp_) {
    if (videoContent_)
      videoContent_->cleanup();
    if (makerContent_)
      makerContent_->cleanup();
  }
  videoContent_.reset();
  makerContent_.reset();
  if (window_) {
    closingForGood_ = true;
    window_->removeEventFilter(this);
    delete window_.data();
  }
}

void CanvasWindowController::setIsGif(bool gif) {
  if (!window_)
    gif_ = gif; // fixed once the window has loaded
}

void CanvasWindowController::setIsVideo(bool video) {
  if (!window_)
    video_ = video;
}

EditorMode CanvasWindowController::mode() const {
  return video_ ? EditorMode::Video : gif_ ? EditorMode::Gif : EditorMode::Image;
}

QWidget *CanvasWindowController::window() {
  if (!window_)
    windowDidLoad();
  return window_;
}

void CanvasWindowController::adoptWindowFrame(std::unique_ptr<QWidget> frame) {
  if (!window_)
    adoptedFrame_ = std::move(frame);
}

std::unique_ptr<QWidget> CanvasWindowController::takeWindowFrame() {
  if (!window_ || !closingForGood_)
    return nullptr; // only a window that has been cleaned up
  std::unique_ptr<QWidget> frame(window_.data());
  window_ = nullptr;
  frame->removeEventFilter(this);
  frame->hide();
  // Changing the flags would make a new native window: such a frame is not
  // worth keeping.
  if (!frame->windowFlags().testFlag(Qt::WindowCloseButtonHint))
    return nullptr;
  delete frame->layout();
  qDeleteAll(frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
  return frame;
}

void CanvasWindowController::buildViews(QWidget *w) {
  auto *root = new QVBoxLayout(w);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto *pages = new QStackedLayout;
  root->addLayout(pages, 1);

  // Image mode: the canvas in its zooming scroll view.
  zoomingScrollView_ = new SKTZoomingScrollView(w);
  zoomingScrollView_->setObjectName(QStringLiteral("_zoomingScrollView"));
  zoomingScrollView_->setMinimumSize(1, 1);
  graphicViewImage_ = new SKTGraphicView;
  graphicViewImage_->setObjectName(QStringLiteral("graphicViewImage"));
  zoomingScrollView_->setDocumentView(graphicViewImage_);
  pages->addWidget(zoomingScrollView_);

  // Video mode: the movie's area with its canvas, the side panel and the
  // control bar, filled by the video content.
  videoParentView_ = new QWidget(w);
  videoParentView_->setObjectName(QStringLiteral("videoParentView"));
  auto *videoGrid = new QVBoxLayout(videoParentView_);
  auto *videoRow = new QHBoxLayout;
  auto *playerArea = new QWidget(videoParentView_);
  playerArea->setObjectName(QStringLiteral("videoContainer"));
  graphicViewVideo_ = new SKTGraphicView(playerArea);
  graphicViewVideo_->setObjectName(QStringLiteral("graphicViewVideo"));
  auto *sidePanel = new QWidget(videoParentView_);
  sidePanel->setObjectName(QStringLiteral("videoSidePanel"));
  auto *controlBar = new QWidget(videoParentView_);
  controlBar->setObjectName(QStringLiteral("playerControlView"));
  videoRow->addWidget(playerArea, 1);
  videoRow->addWidget(sidePanel);
  videoGrid->addLayout(videoRow, 1);
  videoGrid->addWidget(controlBar);
  pages->addWidget(videoParentView_);

  // GIF mode: the frame list, the canvas in its own scroll view, previews.
  gifParentView_ = new QWidget(w);
  gifParentView_->setObjectName(QStringLiteral("gifParentView"));
  auto *gifRow = new QHBoxLayout(gifParentView_);
  auto *framesPanel = new QWidget(gifParentView_);
  framesPanel->setObjectName(QStringLiteral("gifFramesPanel"));
  gifScrollView_ = new SKTZoomingScrollView(gifParentView_);
  gifScrollView_->setObjectName(QStringLiteral("gifScrollView"));
  graphicViewGif_ = new SKTGraphicView;
  graphicViewGif_->setObjectName(QStringLiteral("graphicViewGif"));
  gifScrollView_->setDocumentView(graphicViewGif_);
  auto *previewArea = new QWidget(gifParentView_);
  previewArea->setObjectName(QStringLiteral("vwGifPreview"));
  previewArea->hide();
  auto *propertiesBar = new QWidget(w);
  propertiesBar->setObjectName(QStringLiteral("vwPreviewAs"));
  gifRow->addWidget(framesPanel);
  gifRow->addWidget(gifScrollView_, 1);
  gifRow->addWidget(previewArea);
  pages->addWidget(gifParentView_);

  graphicView_ = video_ ? graphicViewVideo_ : gif_ ? graphicViewGif_ : graphicViewImage_;
  pages->setCurrentWidget(video_ ? videoParentView_.data()
                          : gif_ ? gifParentView_.data()
                                 : static_cast<QWidget *>(zoomingScrollView_.data()));
  graphicView_->delegate = this;
  graphicView_->bindSelection(selection_);
  graphicView_->bindGraphics(document_);

  if (video_) {
    EditorVideoContainers containers{playerArea, sidePanel, controlBar, graphicViewVideo_};
    videoContent_ = EditorVideoHooks::get().makeVideoContent(*this, containers);
  } else if (gif_) {
    EditorMakerContainers containers{framesPanel, propertiesBar, previewArea, graphicViewGif_};
    makerContent_ = EditorMakerHooks::get().makeMakerContent(*this, containers);
  }
}

void CanvasWindowController::windowDidLoad() {
  QWidget *w = adoptedFrame_ ? adoptedFrame_.release() : new QWidget(nullptr, Qt::Window);
  w->setObjectName(QStringLiteral("CanvasWindowController"));
  w->setWindowTitle(QStringLiteral("Korvel"));
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  w->installEventFilter(this);
  window_ = w;

  // Every editor starts from the same tool settings.
  AppDelegate *app = AppDelegate::getAppDelegate();
  auto &defaults = platform::UserDefaults::standard();
  if (!defaults.contains(QStringLiteral("PixelateValue")))
    defaults.setValue(QStringLiteral("PixelateValue"), 10.0);
  app->strokeWidth = 5;
  app->setStepIncrementCounter(0);
  app->stepRadius = 50;
  app->magnifyRatio = 2;
  app->eraserSize = 3;
  app->pixelateSize = float(defaults.doubleForKey(QStringLiteral("PixelateValue")));
  app->iSelectedVideoFileName = QString();
  saved_ = false;

  buildViews(w);
  if (!video_)
    setImage(image_.isNull() ? app->GetSelectedImage() : image_);
}

void CanvasWindowController::setImage(const QImage &image) {
  image_ = image;
  if (!graphicViewImage_ || video_)
    return;
  graphicView_->setSelectedImage(image);
  graphicView_->resetCropHistory(image);
  graphicView_->resize(image.deviceIndependentSize().toSize());
}

void CanvasWindowController::showWindow() {
  QWidget *w = window();
  w->show();
  w->raise();
  w->activateWindow();
}

void CanvasWindowController::SetWindowSize(const QSizeF &size) {
  QWidget *w = window();
  QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  QSize wanted(int(std::ceil(size.width())), int(std::ceil(size.height())));
  if (wanted.isEmpty())
    wanted = QSize(640, 480);
  if (screen) {
    const QRect avail = screen->availableGeometry();
    wanted = wanted.boundedTo(avail.size());
    w->resize(wanted);
    const QRect frame(QPoint(), wanted);
    w->move(avail.center() - frame.center());
  } else {
    w->resize(wanted);
  }
}

void CanvasWindowController::setCloseButtonEnabled(bool enabled) {
  closeEnabled_ = enabled;
  if (window_)
    window_->setWindowFlag(Qt::WindowCloseButtonHint, enabled);
}

bool CanvasWindowController::eventFilter(QObject *watched, QEvent *event) {
  if (watched == window_ && event->type() == QEvent::Close && !closingForGood_) {
    event->ignore();
    if (closeEnabled_)
      closeThisWindow();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void CanvasWindowController::closeThisWindow() {
  if (saved_) {
    if (videoContent_)
      videoContent_->prepareToClose(false);
    dismissEditor();
    return;
  }
  if (!askSaveBeforeClosing)
    return; // nobody to ask: keep the unsaved capture open
  QPointer<CanvasWindowController> self(this);
  askSaveBeforeClosing([self](int code) {
    if (!self)
      return;
    if (code == 1) {
      self->QuickShareWithZelcor();
    } else if (code == -1) {
      if (self->videoContent_)
        self->videoContent_->prepareToClose(true);
      self->dismissEditor();
    }
  });
}

void CanvasWindowController::dismissEditor() {
  if (onDismissRequested)
    onDismissRequested();
}

void CanvasWindowController::cleanup() {
  if (cleanedUp_)
    return;
  cleanedUp_ = true;
  if (videoContent_)
    videoContent_->cleanup();
  if (makerContent_)
    makerContent_->cleanup();
  AppDelegate *app = AppDelegate::getAppDelegate();
  app->clearSelectedImage();
  app->iSelectedVideoUrl = QUrl();
  if (graphicView_) {
    graphicView_->delegate = nullptr;
    graphicView_->clearImage();
  }
  image_ = QImage();
  if (window_) {
    closingForGood_ = true;
    window_->close();
  }
}

void CanvasWindowController::report(const QString &message) {
  if (presentError)
    presentError(message);
}

void CanvasWindowController::release() {
  // After cleanup() the emptied frame can serve the next editor; a frame
  // not worth keeping is closed and freed here.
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
  deleteLater();
}

// ---- Output: everything that leaves the editor goes through the hooks ----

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

// ---- Edit menu ----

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

// ---- GIF mode ----

void CanvasWindowController::setGifFramesDataForEdit(const QVariantMap &frames) {
  window();
  if (makerContent_)
    makerContent_->setGifFramesDataForEdit(frames);
}

void CanvasWindowController::setImagesToCreateGiforMovie(const QList<QImage> &images) {
  window();
  if (makerContent_)
    makerContent_->setImagesToCreateGiforMovie(images);
}

// ---- EditorDocumentAccess ----

QImage CanvasWindowController::imageRepresentation() {
  if (!graphicView_)
    return image_;
  QImage flat = graphicView_->imageRepresentation();
  // An opaque capture stays opaque, in its own pixel format.
  if (!image_.isNull() && !image_.hasAlphaChannel() && flat.format() != image_.format())
    flat = flat.convertToFormat(image_.format());
  return flat;
}

void CanvasWindowController::zoomCanvasScrollViewToDefault() {
  SKTZoomingScrollView *scroll = gif_ ? gifScrollView_.data() : zoomingScrollView_.data();
  if (scroll)
    scroll->setFactor(1.0);
}

bool CanvasWindowController::isFullScreen() const {
  return window_ && window_->isFullScreen();
}

void CanvasWindowController::selectDefaultTool() {
  SKTToolPaletteController::sharedToolPaletteController().selectArrowTool();
}

// ---- GraphicViewDelegate ----

void CanvasWindowController::toolDidSelect(SKTGraphicPtr graphic) {
  if (videoContent_ && graphic)
    videoContent_->graphicSelected(graphic, false);
}
void CanvasWindowController::doubleClickSelected(bool) {}
void CanvasWindowController::mouseEnteredGraphic(SKTGraphicPtr) {}
void CanvasWindowController::mouseExitedGraphic(SKTGraphicPtr) {}
void CanvasWindowController::setImageInCanvas(const QImage &) {}
void CanvasWindowController::magnifyValue(double) {}
void CanvasWindowController::pixelateValue(double) {}
void CanvasWindowController::addGraphicsForVideo(SKTGraphicPtr graphic) {
  if (videoContent_)
    videoContent_->addGraphicsForVideo(graphic);
}
void CanvasWindowController::deleteGraphicsForVideo(const SKTGraphicList &graphics) {
  if (videoContent_)
    videoContent_->deleteGraphicsForVideo(graphics);
}
void CanvasWindowController::refreshGraphicsForVideo(const SKTGraphicList &graphics) {
  if (videoContent_)
    videoContent_->refreshGraphicsForVideo(graphics);
}
void CanvasWindowController::mouseClickedGraphic() {
  if (videoContent_)
    videoContent_->mouseClickedGraphic();
}
void CanvasWindowController::didClickUndo() {}
void CanvasWindowController::rightMouseDownGraphic(SKTGraphicPtr) {}
void CanvasWindowController::addedArrowCaptionGraphic_withEvent(SKTGraphicPtr, QMouseEvent *) {}
void CanvasWindowController::graphicDrawnSelected(bool) {}
void CanvasWindowController::graphicAddedForEditing() {}
