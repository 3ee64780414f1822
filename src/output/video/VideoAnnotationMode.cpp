/*
 * Assembles video annotation from a player, the widgets around it, a controller and an exporter,
 * and takes them apart again. Opening a movie leads to build, which creates the widgets the given
 * containers allow, hands them to the controller, and then makes the exporter on top of that
 * controller. The output actions go through the exporter, whose unfilled callbacks are served by a
 * defaults object held here. These pieces refer to each other by plain pointers, so teardown must
 * release them in dependency order.
 */
#include "output/video/VideoAnnotationMode.h"

#include "appcore/AppDelegate.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "output/video/AsyncFrameGrabber.h"
#include "output/video/MediaEnginePlayer.h"
#include "output/video/VideoAnnotationController.h"
#include "output/video/VideoAnnotationListView.h"
#include "output/video/VideoControlBar.h"
#include "output/video/VideoOutputDefaults.h"
#include "output/video/VideoPlayerView.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace output::video {

VideoAnnotationMode::VideoAnnotationMode(QObject *parent) : QObject(parent) {}

// Teardown runs explicitly because the guarded widget pointers own nothing, and because plain
// member destruction would drop the defaults before the exporter that calls into them.
VideoAnnotationMode::~VideoAnnotationMode() {
  teardown();
}

// These getters return null before building, for a piece whose container was left out, and once
// the widget has been destroyed elsewhere.
VideoPlayer *VideoAnnotationMode::player() const {
  return player_.data();
}
VideoControlBar *VideoAnnotationMode::controlBar() const {
  return controls_.data();
}
VideoAnnotationListView *VideoAnnotationMode::listView() const {
  return list_.data();
}
VideoPlayerView *VideoAnnotationMode::playerView() const {
  return playerView_.data();
}
QPushButton *VideoAnnotationMode::previewButton() const {
  return btnPreview_.data();
}
QLabel *VideoAnnotationMode::helperText() const {
  return helperText_.data();
}

bool VideoAnnotationMode::open(const QUrl &movie, SKTGraphicView *canvas,
                               const Containers &containers, QString *error) {
  if (!movie.isLocalFile()) {
    if (error)
      *error = QStringLiteral("Only movies on this computer can be annotated.");
    return false;
  }
  // The new player stays local until it has opened the movie, so a failure returns with the
  // members unchanged.
  auto player = std::make_unique<MediaEnginePlayer>();
  if (!player->open(movie.toLocalFile(), error))
    return false;
  const QSize size = player->info().displaySize();
  ownPlayer_ = std::move(player);
  // The frame source is empty here because the grabber supplies the frames. It can be attached
  // only afterwards, since the controller is created inside this call.
  openWithPlayer(movie, ownPlayer_.get(), size, {}, canvas, containers);
  // Thumbnails take their frames from a decoder of their own, off the main
  // thread.
  grabber_ = std::make_unique<AsyncFrameGrabber>(movie.toLocalFile());
  annotations_->setFrameGrabber(grabber_.get());
  return true;
}

// The player stays the caller's: it is held through a guarded pointer and teardown pauses it
// without deleting it.
void VideoAnnotationMode::openWithPlayer(const QUrl &movie, VideoPlayer *player,
                                         const QSize &movieSize,
                                         std::function<QImage(qint64)> frames,
                                         SKTGraphicView *canvas, const Containers &containers) {
  movie_ = movie;
  movieSize_ = movieSize;
  player_ = player;
  frames_ = std::move(frames);
  build(canvas, containers);
}

void VideoAnnotationMode::build(SKTGraphicView *canvas, const Containers &containers) {
  if (containers.player) {
    playerView_ = new VideoPlayerView(containers.player);
    // A layout already on the container is reused, as Qt refuses to install a second one on the
    // same widget.
    auto *layout = containers.player->layout() ? containers.player->layout()
                                               : new QVBoxLayout(containers.player);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(playerView_);
    playerView_->setMovieSize(movieSize_);
    windowPlacesCanvas_ = containers.windowPlacesCanvas;
    // The window keeps the canvas as a widget of its own here, so it needs a see-through
    // background and must be stacked above the picture to let the movie show beneath the drawings.
    if (canvas && windowPlacesCanvas_) {
      canvas->setAttribute(Qt::WA_TranslucentBackground);
      canvas->setAutoFillBackground(false);
      canvas->raise(); // over the picture
    } else if (canvas) {
      playerView_->setCanvas(canvas);
    }
    if (player_)
      connect(player_, &VideoPlayer::frameChanged, playerView_, &VideoPlayerView::showFrame);
    built_ << playerView_.data();
  } else if (canvas) {
    // With no player view to size the canvas, it is given the movie size directly.
    canvas->setVideoSize(QSizeF(movieSize_));
  }
  if (containers.controls) {
    controls_ = new VideoControlBar(containers.controls);
    auto *layout = containers.controls->layout() ? containers.controls->layout()
                                                 : new QVBoxLayout(containers.controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controls_);
    built_ << controls_.data();
  }
  if (containers.list) {
    FontManager::registerFonts();
    auto *panel = containers.list;
    // The list needs a stretch factor when it is added below, which a plain QLayout does not
    // offer, hence the cast to a vertical box.
    auto *layout = qobject_cast<QVBoxLayout *>(panel->layout());
    if (!layout)
      layout = new QVBoxLayout(panel);
    helperText_ = new QLabel(panel);
    helperText_->setWordWrap(true);
    helperText_->setAutoFillBackground(true);
    helperText_->setStyleSheet(
        QStringLiteral("background: #c8c8c8; color: black; border-radius: 5px; padding: 0px 4px;"));
    list_ = new VideoAnnotationListView(panel);
    btnPreview_ = new QPushButton(QStringLiteral("  Preview Video"), panel);
    btnPreview_->setIcon(QIcon(QPixmap::fromImage(
        FontManager::
            fontAwesomeIconWithName_textColor_size_style_backgroundColor_borderWidth_borderColor(
                FontName::imagePreviewVideo(), Qt::white, QSizeF(15, 15),
                FontSelection::ByStylePrefix, Qt::transparent, 0, Qt::transparent))));
    btnPreview_->setStyleSheet(
        QStringLiteral("QPushButton { background: #555555; color: white; border: 2px solid black;"
                       " border-radius: 5px; padding: 6px; font-size: 15px; }"));
    layout->addWidget(helperText_);
    // The stretch of 1 gives spare height to the list, while the helper text and button keep
    // theirs.
    layout->addWidget(list_, 1);
    layout->addWidget(btnPreview_);
    built_ << helperText_.data() << list_.data() << btnPreview_.data();
  }

  // Pieces that were not built are passed on as null.
  VideoAnnotationController::Parts parts;
  parts.player = player_;
  parts.canvas = canvas;
  parts.controls = controls_;
  parts.list = list_;
  parts.helperText = helperText_;
  annotations_ = std::make_unique<VideoAnnotationController>(parts, frames_);
  // The controller is the receiver, so this connection ends with it.
  if (btnPreview_)
    connect(btnPreview_, &QPushButton::clicked, annotations_.get(),
            &VideoAnnotationController::btnPreviewDidClicked);

  makeExporter();
  if (player_)
    annotations_->observerRun(); // slider, label and visibility at the start
}

// Works before or after opening: earlier, the hand-off is only stored for build to use; later, the
// exporter is rebuilt at once around it.
void VideoAnnotationMode::setExportHandoff(VideoExportHandoff handoff) {
  handoff_ = std::move(handoff);
  if (annotations_)
    makeExporter();
}

// Needs the controller to exist, and replaces any earlier exporter, so pointers obtained from
// exporter() do not survive this call.
void VideoAnnotationMode::makeExporter() {
  QWidget *window = annotations_->canvas() ? annotations_->canvas()->window() : nullptr;
  export_ = std::make_unique<VideoExportController>(annotations_.get(), completed(handoff_));
  export_->setSource(movie_);
  export_->setWindow(window);
}

// Works on a copy, so the stored hand-off keeps its empty slots and a later rebuild fills them
// again with callbacks to the new defaults object. Callbacks the caller did set are kept.
VideoExportHandoff VideoAnnotationMode::completed(VideoExportHandoff h) {
  QWidget *window =
      annotations_ && annotations_->canvas() ? annotations_->canvas()->window() : nullptr;
  if (!h.showError)
    h.showError = [](const QString &message) {
      AppDelegate::getAppDelegate()->ShowAlertWindowController(message);
    };
  if (!h.enableMenuItems)
    h.enableMenuItems = [](bool on) { AppDelegate::getAppDelegate()->enableMenuItems(on); };
  // The error callback has to be filled in by now, because the defaults object is given it here.
  // Replacing the old object ends the validity of callbacks filled in by an earlier call.
  defaults_ = std::make_unique<VideoOutputDefaults>(window, h.showError);
  VideoOutputDefaults *d = defaults_.get();
  // onSaved is looked up when a save completes, so it may be assigned or changed after the
  // exporter is made.
  d->onSaved = [this] {
    if (onSaved)
      onSaved();
  };
  if (!h.opensavePanelForVideoWithUrl)
    h.opensavePanelForVideoWithUrl = [d](const QUrl &u) { d->opensavePanelForVideoWithUrl(u); };
  if (!h.startUploadVideoWithUrl)
    h.startUploadVideoWithUrl = [d](const QUrl &u, const OutputUploadRequest &request) {
      d->startUploadVideoWithUrl(u, request);
    };
  if (!h.uploadGatesPass)
    h.uploadGatesPass = [d] { return d->uploadGatesPass(); };
  if (!h.showYoutubeUploadWindowWithVideoUrl)
    h.showYoutubeUploadWindowWithVideoUrl = [d](const QUrl &u) {
      d->showYoutubeUploadWindowWithVideoUrl(u);
    };
  return h;
}

void VideoAnnotationMode::saveVideoLocally(const OutputUploadRequest &request) {
  if (!export_)
    return;
  // Each action sets this flag, since the exporter is reused and would otherwise keep the value of
  // the previous action.
  export_->isUploadVideoToYoutube = false;
  export_->convertVideo(VideoExportController::Sender::SaveLocally, request);
}

void VideoAnnotationMode::saveVideoOnline(const OutputUploadRequest &request) {
  if (!export_)
    return;
  export_->isUploadVideoToYoutube = false;
  export_->convertVideo(VideoExportController::Sender::SaveOnline, request);
}

void VideoAnnotationMode::uploadVideoToYoutube(const OutputUploadRequest &request) {
  if (!export_)
    return;
  export_->isUploadVideoToYoutube = true;
  export_->convertVideo(VideoExportController::Sender::None, request);
}

// Has an effect only when the window places the canvas.
void VideoAnnotationMode::layoutChanged(const QRectF &movieRect) {
  if (!playerView_)
    return;
  // Rounding goes outward to whole pixels: a left edge of 10.4 with width 100.2 ends at 110.6 and
  // becomes 10 to 111, so the picture is never smaller than the given rectangle.
  if (windowPlacesCanvas_) {
    // The picture view fills the player's area, so the two share coordinates.
    playerView_->setPictureRect(movieRect.toAlignedRect());
    if (annotations_ && annotations_->canvas())
      annotations_->canvas()->raise();
  }
}

// May run more than once, as the destructor calls it again: released pieces are null by then and
// are skipped.
void VideoAnnotationMode::teardown() {
  if (player_)
    player_->pause();
  if (annotations_)
    annotations_->closeTimeEditor();
  // The exporter goes first because it uses both the defaults and the controller; the controller
  // follows while the widgets it points to still exist.
  export_.reset();
  defaults_.reset();
  annotations_.reset();
  // A parent widget deletes its children, so the canvas must be detached before the player view is
  // deleted below.
  if (playerView_ && playerView_->canvas())
    playerView_->canvas()->setParent(nullptr); // the canvas is the editor's
  if (playerView_)
    disconnect(playerView_, nullptr, this, nullptr);
  // A widget already destroyed along with its container reads as null here, and deleting null does
  // nothing.
  for (const QPointer<QWidget> &w : std::as_const(built_))
    delete w.data();
  built_.clear();
  ownPlayer_.reset();
  grabber_.reset();
}

} // namespace output::video
