/*
 * The maker ties together the frame list, the canvas that edits one frame at a time, and the
 * writer. Pictures are loaded on a worker and handed back to the main thread, where appendFrames()
 * adds them and starts editing with the first. The canvas holds the live annotations of the shown
 * frame, so they are stored into that frame before another is shown or the list is reordered.
 * Saving, sharing and previewing each build a request from the current state and pass it through
 * write(), which runs the progress window and reports the result.
 */
#include "output/maker/GifMaker.h"

#include "appcore/AppDelegate.h"
#include "drawing/SKTDocument.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "output/UploadRoad.h"
#include "output/maker/MakerFileNames.h"
#include "output/maker/MakerProgressWindow.h"
#include "platform/Dispatch.h"
#include "platform/Folders.h"
#include "platform/Presenters.h"
#include "platform/Settings.h"
#include "platform/UndoManager.h"
#include "ui/ErrorAlert.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using platform::media::MediaResult;
using platform::media::OutputTarget;

namespace {

QString formatExtension(GifMaker::Format format) {
  return format == GifMaker::Format::Gif ? QStringLiteral("gif") : QStringLiteral("mp4");
}

QString failureText(GifMaker::Format format, const MediaResult &result) {
  const QString head = format == GifMaker::Format::Gif ? QStringLiteral("Error Creating GIF")
                                                       : QStringLiteral("Error Creating Movie");
  return result.error().message.isEmpty() ? head
                                          : head + QLatin1Char('\n') + result.error().message;
}

// The frames of a GIF frames dictionary, or of a list of images.
QList<GifFramePtr> framesOf(const QList<QImage> &images, const QList<qint64> &durations) {
  // Durations are matched by position in the image list, before null images are dropped. Images A,
  // null, B with durations 3, 4 give A 3 seconds and B, at index 2, the default of 2.
  QList<GifFramePtr> frames;
  for (int i = 0; i < images.size(); ++i)
    if (!images.at(i).isNull())
      frames.append(GifGraphicsModel::make(images.at(i), i < durations.size()
                                                             ? durations.at(i)
                                                             : GifGraphicsModel::kDefaultDuration));
  return frames;
}

} // namespace

GifMaker::GifMaker(SKTGraphicView *canvas, QWidget *window, QObject *parent)
    : QObject(parent), canvas_(canvas), window_(window), sizes_(CanvasSizeList::load()) {
  // Both are written back on first use.
  background_ = settings::canvasBackgroundColor.get();
  if (!platform::UserDefaults::standard()
           .colorForKey(settings::canvasBackgroundColor.key())
           .isValid())
    settings::canvasBackgroundColor.set(background_);
  if (!settings::maintainAspectRatio.isStored())
    settings::maintainAspectRatio.set(settings::maintainAspectRatio.fallback);
  keepAspect_ = settings::maintainAspectRatio.get();
}

QColor GifMaker::defaultBackground() {
  return settings::canvasBackgroundColor.fallback;
}

GifMaker::~GifMaker() {
  cleanup();
  delete progress_.data(); // still here when it has no window to go with
}

// ---------------------------------------------------------------------------
// Frames in

void GifMaker::setImagesToCreateGiforMovie(const QList<QImage> &images) {
  showProgress(QStringLiteral("Adding Images..."));
  // adding_ counts the loads under way and is lowered again on the main thread. Two overlapping
  // loads take it to 2, and the progress window stays until the second one has brought it back to
  // 0.
  ++adding_;
  QPointer<GifMaker> self(this);
  // The worker touches only the captured images, not the maker. The maker may be destroyed
  // meanwhile, so it is reached through the QPointer and checked back on the main thread.
  platform::dispatchGlobal([self, images] {
    const QList<GifFramePtr> built = framesOf(images, {});
    platform::dispatchMain([self, built] {
      if (!self)
        return;
      // This must come before closeProgress(), which leaves the window open while the count is
      // above zero.
      --self->adding_;
      self->appendFrames(built);
      self->closeProgress();
      Q_EMIT self->framesAdded(int(built.size()), QString());
    });
  });
}

void GifMaker::setGifFramesDataForEdit(const QVariantMap &dictionary) {
  // The dictionary holds two parallel lists. A missing "image" list gives no frames, yet
  // framesAdded still arrives, with 0.
  QList<QImage> images;
  for (const QVariant &v : dictionary.value(QStringLiteral("image")).toList())
    images.append(v.value<QImage>());
  QList<qint64> durations;
  for (const QVariant &v : dictionary.value(QStringLiteral("duration")).toList())
    durations.append(v.toLongLong());
  showProgress(QStringLiteral("Adding Images..."));
  ++adding_;
  QPointer<GifMaker> self(this);
  platform::dispatchGlobal([self, images, durations] {
    const QList<GifFramePtr> built = framesOf(images, durations);
    platform::dispatchMain([self, built] {
      if (!self)
        return;
      --self->adding_;
      self->appendFrames(built);
      self->closeProgress();
      Q_EMIT self->framesAdded(int(built.size()), QString());
    });
  });
}

void GifMaker::addFiles(const QStringList &paths) {
  if (paths.isEmpty())
    return;
  showProgress(QStringLiteral("Adding Images..."));
  ++adding_;
  // The total is taken before the worker starts, because the worker must not read frames_ while
  // the main thread may change it.
  const double start = frames_.totalMegabytes();
  QPointer<GifMaker> self(this);
  platform::dispatchGlobal([self, paths, start] {
    const FrameIntake::Plan plan = FrameIntake::plan(paths, start);
    const FrameIntake::Built built = FrameIntake::build(plan.accepted);
    // Files refused by the checks and files that failed to decode end up in one message.
    const QString message = FrameIntake::userMessage(plan.overLimit, plan.skipped + built.skipped);
    platform::dispatchMain([self, built, message] {
      if (!self)
        return;
      --self->adding_;
      self->appendFrames(built.frames);
      self->closeProgress();
      if (!message.isEmpty())
        self->showAlertWithMsg(message);
      Q_EMIT self->framesAdded(int(built.frames.size()), message);
    });
  });
}

void GifMaker::AddImagesForGifCreation() {
  platform::Presenters::FilePanelRequest request;
  request.kind = platform::Presenters::FilePanelRequest::Kind::Open;
  request.directory = platform::Folders::documents();
  request.allowsMultipleSelection = true;
  request.nameFilters = {QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff "
                                        "*.webp *.PNG *.JPG *.JPEG *.GIF)")};
  request.parent = window_;
  QPointer<GifMaker> self(this);
  platform::Presenters::beginFilePanel(request, [self](const auto &result) {
    // The panel answers later, so the maker may be gone; a cancelled panel adds nothing.
    if (self && result.accepted && !result.paths.isEmpty())
      self->addFiles(result.paths);
  });
}

void GifMaker::appendFrames(const QList<GifFramePtr> &built) {
  if (built.isEmpty())
    return;
  // Only the first frames start editing. Later ones join the end of the list and leave the canvas
  // and the selected index alone.
  const bool wasEmpty = frames_.isEmpty();
  frames_.append(built);
  Q_EMIT framesChanged();
  if (wasEmpty && !frames_.isEmpty())
    enterEditingState();
}

void GifMaker::enterEditingState() {
  editing_ = true;
  if (sizeWindowFor)
    sizeWindowFor(sizes_.selected());
  // The index is set before showFrame(), which announces it in shownFrameChanged.
  frames_.setSelectedIndex(0);
  showFrame(frames_.at(0));
  Q_EMIT editingStateChanged(true);
}

void GifMaker::leaveEditingState() {
  editing_ = false;
  // With no shown frame, storeCanvasIntoShownFrame() does nothing, so the canvas emptied below
  // cannot be written over a frame's annotations.
  shown_.reset();
  if (canvas_) {
    if (auto *um = canvas_->undoManager())
      um->removeAllActions();
    canvas_->setgraphics({});
    canvas_->setSelectedImage(QImage());
  }
  Q_EMIT editingStateChanged(false);
}

// ---------------------------------------------------------------------------
// Frames

void GifMaker::storeCanvasIntoShownFrame() {
  // A frame that is no longer in the list is left alone. Callers run this before they touch the
  // list or the canvas, since showFrame() replaces the canvas's graphics without saving them.
  if (!shown_ || !canvas_ || frames_.indexOf(shown_.get()) < 0)
    return;
  shown_->graphics = canvas_->graphics();
  // Without annotations the rendering is cleared; an earlier one would still show graphics that
  // have since been deleted.
  shown_->imageGraphicOutput = shown_->graphics.isEmpty()
                                   ? StoredPicture()
                                   : StoredPicture::fromImage(canvas_->imageRepresentation());
}

void GifMaker::showFrame(const GifFramePtr &frame) {
  // A null frame only clears shown_: the canvas is not touched and no signal is sent.
  shown_ = frame;
  if (!frame)
    return;
  // The stored picture is decoded once, and the application and the canvas both get that image.
  const QImage picture = frame->imageGif.image();
  if (auto *app = AppDelegate::getAppDelegate())
    app->setSelectedImage(picture);
  if (canvas_) {
    // Changing frames is no edit: the undo steps of one frame must not
    // replay on another.
    platform::UndoManager *um = canvas_->undoManager();
    if (um)
      um->disableUndoRegistration();
    // The selection refers to positions in the old graphics list, so it is cleared before the list
    // is exchanged.
    canvas_->changeSelectionIndexes({});
    canvas_->setSelectedImage(picture);
    canvas_->setgraphics(frame->graphics);
    if (um) {
      // Each disable needs its matching enable, or the new frame could not be undone at all. The
      // history is emptied afterwards, so undo starts fresh with this frame.
      um->enableUndoRegistration();
      um->removeAllActions();
    }
  }
  Q_EMIT shownFrameChanged(frames_.selectedIndex());
}

void GifMaker::selectFrame(int index) {
  const GifFramePtr frame = frames_.at(index);
  // Choosing the shown frame again returns early, which keeps its selection and undo history.
  if (!frame || frame == shown_)
    return;
  // The order matters: the canvas still holds the old frame's annotations here, and showFrame()
  // would overwrite them.
  storeCanvasIntoShownFrame();
  frames_.setSelectedIndex(index);
  showFrame(frame);
  Q_EMIT framesChanged();
}

void GifMaker::moveFrame(int from, int dropRow) {
  storeCanvasIntoShownFrame();
  // The canvas follows the list's new selection, not the dragged frame. Dragging A to the end of A
  // B C gives B C A with index 0 selected, so B is shown.
  if (frames_.moveFrame(from, dropRow) < 0)
    return;
  showFrame(frames_.selectedFrame());
  Q_EMIT framesChanged();
}

void GifMaker::deleteFrame(int index) {
  if (!frames_.at(index))
    return;
  // The deleted frame need not be the shown one. Without this step the shown frame would lose its
  // latest annotations when the canvas moves on to another.
  storeCanvasIntoShownFrame();
  const int selected = frames_.removeAt(index);
  // The index was checked above, so a negative result can only mean that the last frame is gone.
  if (selected < 0) {
    leaveEditingState();
    Q_EMIT framesChanged();
    return;
  }
  showFrame(frames_.at(selected));
  Q_EMIT framesChanged();
}

void GifMaker::setFrameDuration(int index, qint64 seconds) {
  if (const GifFramePtr frame = frames_.at(index)) {
    frame->setDuration(seconds);
    // The list's totals and tooltips depend on the duration, so listeners are told to refresh.
    Q_EMIT framesChanged();
  }
}

void GifMaker::applyCroppedImage(const QImage &image) {
  if (!shown_ || image.isNull())
    return;
  shown_->imageGif = StoredPicture::fromImage(image);
  // The old rendering was made from the uncropped picture and no longer fits. The graphics on the
  // canvas stay as they are.
  shown_->imageGraphicOutput = StoredPicture();
  if (auto *app = AppDelegate::getAppDelegate())
    app->setSelectedImage(image);
  if (canvas_)
    canvas_->setSelectedImage(image);
  Q_EMIT framesChanged();
}

// ---------------------------------------------------------------------------
// Output settings

void GifMaker::chooseSize(int index) {
  if (index < 0 || index >= sizes_.count())
    return;
  sizes_.select(index);
  Q_EMIT sizesChanged();
}

std::optional<QString> GifMaker::addCustomSize(const QString &width, const QString &height) {
  QSize size;
  // A refusal is returned as the text for the user, and the list stays unchanged; an empty
  // optional means the size was added.
  if (auto refusal = CanvasSizeList::validate(width, height, &size))
    return refusal;
  sizes_.add(size);
  Q_EMIT sizesChanged();
  return std::nullopt;
}

void GifMaker::setBackground(const QColor &color) {
  // An invalid colour is ignored, so it never reaches the stored setting.
  if (!color.isValid())
    return;
  background_ = color;
  settings::canvasBackgroundColor.set(color);
  Q_EMIT backgroundChanged(color);
}

void GifMaker::setKeepAspect(bool keep) {
  keepAspect_ = keep;
  settings::maintainAspectRatio.set(keep);
  Q_EMIT keepAspectChanged(keep);
}

// ---------------------------------------------------------------------------
// Writing

MakerWriter::Request GifMaker::requestFor(Format format, QSize size) {
  MakerWriter::Request request;
  request.format = format;
  // The list is copied but its frames are shared with the maker. The loop count and the output are
  // left for the caller to fill in.
  request.frames = frames_.frames();
  request.shownFrame = shown_;
  // The shown frame's annotations may be newer on the canvas than in the frame, so its picture is
  // rendered from the canvas. Without annotations the plain stored picture will do.
  if (shown_ && canvas_ && !canvas_->graphics().isEmpty())
    request.shownPicture = canvas_->imageRepresentation();
  else if (shown_)
    request.shownPicture = shown_->imageGif.image();
  request.size = size;
  request.background = background_;
  request.keepAspect = keepAspect_;
  return request;
}

void GifMaker::write(MakerWriter::Request request, const QString &progressText,
                     std::function<void(const MediaResult &)> then) {
  showProgress(progressText);
  QPointer<GifMaker> self(this);
  writer_.start(
      std::move(request),
      [self, then](const MediaResult &result) {
        // then() runs only while the maker exists, so the callbacks passed in by saveTo() and the
        // others use self without checking it again.
        if (!self)
          return;
        self->closeProgress();
        then(result);
      },
      [self](double fraction) {
        // The window is checked apart from the maker, because it can go away on its own.
        if (self && self->progress_)
          self->progress_->setFraction(fraction);
      });
}

void GifMaker::saveTo(const QString &path, Format format, bool pathConfirmed) {
  if (frames_.isEmpty())
    return;
  MakerWriter::Request request = requestFor(format, sizes_.selected());
  request.loopCount = 0;
  request.output = OutputTarget::fromPath(path, pathConfirmed);
  const QString text = format == Format::Gif ? QStringLiteral("Creating GIF...")
                                             : QStringLiteral("Creating Movie...");
  QPointer<GifMaker> self(this);
  write(std::move(request), text, [self, format](const MediaResult &result) {
    if (!result.ok()) {
      // A cancelled write brings no alert, but writeFinished still follows with an empty path and
      // false, so a listener waiting for the end is released in either case.
      if (result.error().code != platform::media::MediaErrorCode::Cancelled)
        self->showAlertWithMsg(failureText(format, result));
      Q_EMIT self->writeFinished(format, QString(), false);
      return;
    }
    Q_EMIT self->writeFinished(format, result->path, true);
    if (self->onSavedToFile)
      self->onSavedToFile(result->path);
  });
}

void GifMaker::openSavePanelForGifOrMovie() {
  if (frames_.isEmpty())
    return;
  static const QString gifFilter = QStringLiteral("GIF Image (*.gif)");
  static const QString movieFilter = QStringLiteral("MP4 Movie (*.mp4)");
  platform::Presenters::FilePanelRequest request;
  request.kind = platform::Presenters::FilePanelRequest::Kind::Save;
  request.directory = platform::Folders::documents();
  request.fileName =
      QStringLiteral("%1_%2.gif")
          .arg(platform::Folders::bundleName(),
               QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy-HH-mm-ss")));
  // The first entry is the movie, as in the format pop-up.
  request.nameFilters = {movieFilter, gifFilter};
  request.selectedNameFilter = gifFilter;
  request.defaultSuffix = formatExtension(Format::Gif);
  // The extension follows the chosen filter, so the name the panel checks for replacement is the
  // one that will be written.
  request.targetPath = [](const QString &chosen, const QString &filter) {
    return MakerFileNames::withExtension(
        chosen, formatExtension(filter == movieFilter ? Format::Movie : Format::Gif));
  };
  request.parent = window_;
  QPointer<GifMaker> self(this);
  platform::Presenters::beginFilePanel(request, [self](const auto &result) {
    if (!self || !result.accepted || result.path().isEmpty())
      return;
    // The format is taken from the filter by the same rule as in targetPath, so the content and
    // the extension agree.
    const Format format = result.selectedNameFilter == movieFilter ? Format::Movie : Format::Gif;
    // The panel answers the path with the format's extension, and has
    // asked before replacing it.
    self->saveTo(result.path(), format, true);
  });
}

void GifMaker::createAndUploadToZelcorWithTypeGif(bool gif, const OutputUploadRequest &upload) {
  if (frames_.isEmpty())
    return;
  const Format format = gif ? Format::Gif : Format::Movie;
  // Nothing is made when the upload cannot start (the road says why).
  if (!UploadRoad::get().passGates(window_))
    return;
  const QString folder = MakerFileNames::exportFolder();
  // The folder must exist before the writer starts; a failure ends here with a message and without
  // writeFinished.
  if (!platform::Folders::ensureFolder(folder)) {
    showAlertWithMsg(QStringLiteral("The folder %1 could not be created.").arg(folder));
    return;
  }
  MakerWriter::Request request = requestFor(format, sizes_.selected());
  // The loop count differs by use: a shared GIF gets 2, while a saved one and a preview get 0.
  request.loopCount = gif ? 2 : 0;
  request.output.folder = folder;
  request.output.baseName =
      MakerFileNames::quickShareBaseName(upload.name, QDateTime::currentDateTimeUtc());
  request.output.extension = formatExtension(format);
  request.output.replace = true; // a later quick share of the same name replaces it
  const QString text =
      gif ? QStringLiteral("Creating GIF...") : QStringLiteral("Creating Movie...");
  QPointer<GifMaker> self(this);
  write(std::move(request), text, [self, format, upload](const MediaResult &result) {
    if (!result.ok()) {
      if (result.error().code != platform::media::MediaErrorCode::Cancelled)
        self->showAlertWithMsg(failureText(format, result));
      Q_EMIT self->writeFinished(format, QString(), false);
      return;
    }
    Q_EMIT self->writeFinished(format, result->path, true);
    UploadRequestInfo info;
    info.request = upload;
    // The file was named after the request; the upload keeps that name.
    info.request.name.clear();
    // The upload outlives this callback, so the hook checks the maker once more when the answer
    // comes.
    info.finished = [self](bool uploaded) {
      if (self && self->onUploaded)
        self->onUploaded(uploaded);
    };
    UploadRoad::get().uploadFile(result->path, info, self->window_);
  });
}

void GifMaker::makePreview(Format format, QSize size) {
  if (frames_.isEmpty() || size.isEmpty())
    return;
  // The size comes from the caller, so a preview need not use the selected output size.
  MakerWriter::Request request = requestFor(format, size);
  request.loopCount = 0;
  // A fresh, private file per preview; the one before is removed.
  request.output.baseName = format == Format::Gif ? QStringLiteral("korvel_preview_gif")
                                                  : QStringLiteral("korvel_preview_mp4");
  request.output.extension = formatExtension(format);
  const QString text = format == Format::Gif ? QStringLiteral("Creating GIF Preview...")
                                             : QStringLiteral("Creating Movie Preview...");
  QPointer<GifMaker> self(this);
  write(std::move(request), text, [self, format](const MediaResult &result) {
    // A preview does not send writeFinished. When it fails, the earlier preview file and its path
    // stay as they were.
    if (!result.ok()) {
      if (result.error().code != platform::media::MediaErrorCode::Cancelled)
        self->showAlertWithMsg(format == Format::Gif ? QStringLiteral("Error Creating GIF Preview")
                                                     : failureText(format, result));
      return;
    }
    // The old file goes only after the new one has been written. The paths are compared first,
    // because removing an equal path would delete the fresh preview.
    if (!self->previewPath_.isEmpty() && self->previewPath_ != result->path)
      QFile::remove(self->previewPath_);
    self->previewPath_ = result->path;
    Q_EMIT self->previewReady(format, result->path);
  });
}

// ---------------------------------------------------------------------------
// Services

void GifMaker::showAlertWithMsg(const QString &message) {
  ui::showErrorAlert(QStringLiteral("\n") + message, window_);
}

void GifMaker::showProgress(const QString &text) {
  // The window is created on first use, and again if it has been destroyed since; otherwise the
  // same one gets a new title.
  if (!progress_)
    progress_ = new MakerProgressWindow(window_);
  progress_->showWithTitle(text);
}

void GifMaker::closeProgress() {
  // Loads and writes share one window, so whichever ends first leaves it open for the other.
  if (progress_ && adding_ == 0 && !writer_.isRunning())
    progress_->closeWindow();
}

void GifMaker::cleanup() {
  // The write is stopped first. The window is then closed directly, because closeProgress() would
  // leave it open while a load is still counted in adding_.
  writer_.cancel();
  if (progress_)
    progress_->closeWindow();
  if (!previewPath_.isEmpty()) {
    QFile::remove(previewPath_);
    // Clearing the path makes a second call harmless, such as the one from the destructor after an
    // earlier cleanup.
    previewPath_.clear();
  }
}
