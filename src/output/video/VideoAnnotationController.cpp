/*
 * Keeps the annotations of a movie in step with its player, control bar, canvas, list and time
 * editor. The records in records_ are the shared state: canvas reports add, refresh and remove
 * them, and edits from the list and the time editor change them. Each observed player time moves
 * the slider and then shows or hides the graphics for that moment. Hiding means setting a
 * graphic's bounds to the zero rectangle while originalBound keeps its real place, so code that
 * reads bounds here must first test for zero. The parts may be null and are tested before use.
 */
#include "output/video/VideoAnnotationController.h"

#include "drawing/canvas/SKTGraphicView.h"
#include "output/video/AnnotationPictures.h"
#include "output/video/AsyncFrameGrabber.h"
#include "output/video/VideoAnnotationListView.h"
#include "output/video/VideoAnnotationRules.h"
#include "output/video/VideoControlBar.h"
#include "platform/UndoManager.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace output::video {

namespace {
// The play image is set while the movie is paused, the pause image while it plays.
const QString kPlay = QStringLiteral("playwhite");
const QString kPause = QStringLiteral("PauseWhite");
} // namespace

VideoAnnotationController::VideoAnnotationController(Parts parts, FrameSource frames,
                                                     QObject *parent)
    : QObject(parent), parts_(parts), frames_(std::move(frames)) {
  if (parts_.player)
    connect(parts_.player, &VideoPlayer::timeObserved, this,
            &VideoAnnotationController::observerRun);
  if (parts_.controls) {
    connect(parts_.controls, &VideoControlBar::playClicked, this,
            &VideoAnnotationController::videoPlayButtonClicked);
    connect(parts_.controls, &VideoControlBar::sliderMoved, this,
            &VideoAnnotationController::videoSliderValueChange);
    const MediaTime d = parts_.player ? parts_.player->duration() : MediaTime{};
    parts_.controls->setTimeText(playerTimeLabel(0, d.seconds()));
  }
  if (parts_.list) {
    // The list is given the address of records_, and reloadList passes no data along, so a change
    // to the records needs a reload to become visible.
    parts_.list->setRecords(&records_);
    parts_.list->setItemDelegate(this);
    connect(parts_.list, &VideoAnnotationListView::didSelectItem, this,
            &VideoAnnotationController::collectionViewDidSelectItem);
  }
  setVideoPreviewHelperText();
}

VideoAnnotationController::~VideoAnnotationController() {
  if (timeEditor_) {
    // The delegate is cleared before the delete, so that nothing the window does while closing can
    // call back into a controller that is being destroyed.
    timeEditor_->setDelegate(nullptr);
    delete timeEditor_.data();
  }
}

// ---------------------------------------------------------------------------
// Player

void VideoAnnotationController::observerRun() {
  VideoPlayer *player = parts_.player;
  if (!player)
    return;
  const MediaTime now = player->currentTime(), d = player->duration();
  // The slider is moved first because showAnnotationForSpecificTime, at the end of this run, takes
  // its time from the slider. With no fraction to show, the slider stays where it is.
  if (parts_.controls)
    if (const auto fraction = sliderFraction(now, d))
      parts_.controls->setFraction(float(*fraction));

  // Played to the end: rewind and stop. The seek's own run shows the start.
  if (isEndOfMedia(now, d, player->reachedEnd())) {
    // Pausing and seeking can run this observer again while the player still reports the end. The
    // flag stops such a nested run from starting another rewind.
    if (rewinding_)
      return;
    rewinding_ = true;
    player->pause();
    player->seek({0, 1});
    if (parts_.controls)
      parts_.controls->setPlayImage(kPlay);
    rewinding_ = false;
    return;
  }

  if (parts_.controls)
    parts_.controls->setTimeText(playerTimeLabel(now.seconds(), d.seconds()));
  showAnnotationForSpecificTime();
}

float VideoAnnotationController::sliderTime() const {
  if (!parts_.player)
    return 0;
  if (!parts_.controls) // no slider: the player's own time
    return float(parts_.player->currentTime().seconds());
  // Reads the slider's position, not the player's clock, so graphics match what the slider shows.
  return timeAtFraction(parts_.player->duration(), parts_.controls->fraction());
}

void VideoAnnotationController::setBoundsQuietly(SKTGraphic &graphic, const QRectF &bounds) const {
  // Unchanged bounds are not set again, which spares the graphic a needless change on each time
  // step.
  if (graphic.bounds() == bounds)
    return;
  platform::UndoManager *undo = parts_.canvas ? parts_.canvas->undoManager() : nullptr;
  // Hiding and showing follow the movie's time and are not edits by the user, so they must not
  // become undo steps. The disabling and enabling calls have to stay paired.
  if (undo)
    undo->disableUndoRegistration();
  graphic.setBounds(bounds);
  if (undo)
    undo->enableUndoRegistration();
}

void VideoAnnotationController::applyVisibility(VideoGraphicsModel &model, float t) {
  if (!model.graphic)
    return;
  if (isShowGraphics_withTime(model, t)) {
    // Puts the graphic back at its stored place. A move made by the user has to reach
    // originalBound through refreshGraphicsForVideo, or the next run would revert it.
    setBoundsQuietly(*model.graphic, model.originalBound);
    return;
  }
  // A graphic that is already hidden has zero bounds, and storing those would lose its place. One
  // at (10, 20) sized 100 by 50 is saved on the first hide; later hides leave the saved rectangle
  // alone.
  if (!isZeroRect(model.graphic->bounds()))
    model.originalBound = model.graphic->bounds();
  setBoundsQuietly(*model.graphic, QRectF(0, 0, 0, 0));
}

void VideoAnnotationController::showAnnotationForSpecificTime() {
  if (records_.isEmpty())
    return;
  const float t = sliderTime();
  for (VideoGraphicsModel &model : records_)
    applyVisibility(model, t);
}

void VideoAnnotationController::videoPlayButtonClicked() {
  VideoPlayer *player = parts_.player;
  if (!player)
    return;
  if (player->rate() != 0) { // a rate that is not a number counts as playing
    player->pause();
    if (parts_.controls)
      parts_.controls->setPlayImage(kPlay);
  } else {
    player->play();
    if (parts_.controls)
      parts_.controls->setPlayImage(kPause);
    // The time editor belongs to the paused movie, so starting playback closes it.
    closeTimeEditor();
  }
}

void VideoAnnotationController::videoSliderValueChange() {
  VideoPlayer *player = parts_.player;
  if (!player || !parts_.controls)
    return;
  // Where the user put the slider, read before the pause's own observer
  // run moves it back to the playing time.
  const float fraction = parts_.controls->fraction();
  player->pause();
  // The movie is paused now; the button says so.
  parts_.controls->setPlayImage(kPlay);
  const MediaTime d = player->duration();
  // The seek keeps the time scale the player is using, with 1000 as the fallback when that is not
  // positive.
  const qint32 scale = player->currentTime().timescale > 0 ? player->currentTime().timescale : 1000;
  // A duration of 6000 at scale 600 with the slider at 0.25 gives 2.5 seconds. A zero scale gives
  // 0 instead of a division by zero.
  const double seconds =
      d.timescale != 0 ? double(d.value) * double(fraction) / double(d.timescale) : 0.0;
  player->seek(MediaTime::fromSeconds(seconds, scale));
}

void VideoAnnotationController::btnPreviewDidClicked() {
  VideoPlayer *player = parts_.player;
  if (!player)
    return;
  // Zero is the start at whatever scale; the fallback of 1 just keeps the scale positive.
  player->seek({0, player->currentTime().timescale > 0 ? player->currentTime().timescale : 1});
  player->play();
  if (parts_.controls)
    parts_.controls->setPlayImage(kPause);
  closeTimeEditor();
}

// ---------------------------------------------------------------------------
// Canvas reports

int VideoAnnotationController::indexOfGraphic(const SKTGraphic *graphic) const {
  // Compares pointers, so a graphic matches by identity and not by equal contents. The result is a
  // position in records_ and goes stale once a record before it is removed.
  for (int i = 0; i < records_.size(); ++i)
    if (records_.at(i).graphic.get() == graphic)
      return i;
  return -1;
}

void VideoAnnotationController::addGraphicsForVideo(const SKTGraphicPtr &graphic) {
  if (!graphic)
    return;
  const int existing = indexOfGraphic(graphic.get());
  // A graphic reported a second time gets no second record; the editor opens on the range it
  // already has.
  if (existing >= 0) {
    const VideoGraphicsModel &m = records_.at(existing);
    showAnnotationStartTime_endTime_graphicIndex(double(m.beginTime), double(m.endTime), existing);
    return;
  }
  VideoGraphicsModel model;
  model.graphic = graphic;
  if (!isZeroRect(graphic->bounds()))
    model.originalBound = graphic->bounds();
  const MediaTime now = parts_.player ? parts_.player->currentTime() : MediaTime{};
  const MediaTime d = parts_.player ? parts_.player->duration() : MediaTime{};
  const WholeSecondRange range = defaultAnnotationRange(now, d);
  model.beginTime = range.begin;
  model.endTime = range.end;
  // Needs beginTime, which picks the movie frame, so the range is set before this.
  model.imageVideo = getvideoAnnotationImageTime(model);
  // Appended before the editor opens, so the index handed over already refers to a record.
  records_.append(model);
  showAnnotationStartTime_endTime_graphicIndex(double(model.beginTime), double(model.endTime),
                                               int(records_.size()) - 1);
  reloadList();
  setVideoPreviewHelperText();
}

void VideoAnnotationController::refreshGraphicsForVideo(const SKTGraphicList &graphics) {
  bool changed = false;
  for (const SKTGraphicPtr &g : graphics) {
    const int i = indexOfGraphic(g.get());
    if (i < 0)
      continue;
    VideoGraphicsModel &model = records_[i];
    // A hidden graphic reports zero bounds; its stored place is kept.
    if (!isZeroRect(g->bounds()))
      model.originalBound = g->bounds();
    model.imageVideo = getvideoAnnotationImageTime(model);
    changed = true;
  }
  // One reload serves the whole batch, and none happens when no graphic had a record.
  if (changed)
    reloadList();
}

void VideoAnnotationController::deleteGraphicsForVideo(const SKTGraphicList &graphics) {
  for (const SKTGraphicPtr &g : graphics) {
    // Looked up anew for each graphic, because a removal shifts the positions after it.
    const int i = indexOfGraphic(g.get());
    if (i >= 0)
      records_.removeAt(i);
  }
  reloadList();
  // The editor holds a position in records_, which may now mean another annotation or none.
  closeTimeEditor();
  setVideoPreviewHelperText();
}

void VideoAnnotationController::mouseClickedGraphic() {
  if (closeSliderPopups)
    closeSliderPopups();
  if (parts_.player)
    parts_.player->pause();
  if (parts_.controls)
    parts_.controls->setPlayImage(kPlay);
}

void VideoAnnotationController::toolDidSelect(const SKTGraphicPtr &graphic) {
  // Null is turned away before the search, since it would match a record without a graphic.
  const int i = graphic ? indexOfGraphic(graphic.get()) : -1;
  if (i < 0)
    return;
  const VideoGraphicsModel &m = records_.at(i);
  showAnnotationStartTime_endTime_graphicIndex(double(m.beginTime), double(m.endTime), i);
}

// ---------------------------------------------------------------------------
// Time editor

void VideoAnnotationController::showAnnotationStartTime_endTime_graphicIndex(double begin,
                                                                             double end,
                                                                             int index) {
  if (!timeEditor_) {
    QWidget *owner = parts_.canvas ? parts_.canvas->window() : nullptr;
    timeEditor_ = new AnnotateVideoHelperWindow(owner);
    timeEditor_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    timeEditor_->setDelegate(this);
    // Near the top right corner of the main screen; later openings leave
    // it where the user put it.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
      const QRect s = screen->geometry();
      // On a screen 1920 wide with its origin at zero, the window starts at x 1450, y 140.
      timeEditor_->setGeometry(s.x() + s.width() - 470, s.y() + 140, 470, 130);
    } else {
      timeEditor_->resize(470, 130);
    }
  }
  // One window serves the records in turn, so its index, limits and range are filled in again on
  // each opening.
  timeEditor_->graphicIndex = index;
  timeEditor_->startTimeVideo = 0;
  timeEditor_->endTimeVideo = double(parts_.player ? parts_.player->duration().wholeSeconds() : 0);
  timeEditor_->startTimeAnnotation = begin;
  timeEditor_->endTimeAnnotation = end;
  timeEditor_->setupUI();
  // Shown only while the movie is paused; while it plays it is only updated.
  if (parts_.player && parts_.player->rate() == 0) {
    timeEditor_->show();
    timeEditor_->raise();
  }
}

void VideoAnnotationController::annotateVideoStartTime_endTime_graphicIndex(double begin,
                                                                            double end, int index) {
  // The index may be out of date by the time the editor answers. Values that are not finite are
  // refused because the casts below would be undefined for them.
  if (index < 0 || index >= records_.size() || !std::isfinite(begin) || !std::isfinite(end))
    return;
  VideoGraphicsModel &model = records_[index];
  // Set before the thumbnail is made, since the picture is taken at the new begin time.
  model.beginTime = qint64(begin); // toward zero
  model.imageVideo = getvideoAnnotationImageTime(model);
  model.endTime = qint64(end);
  // The new range may include or exclude the current moment, so the graphic is shown or hidden at
  // once instead of at the next time step.
  applyVisibility(model, sliderTime());
  reloadList();
}

void VideoAnnotationController::closeTimeEditor() {
  if (timeEditor_)
    timeEditor_->close();
}

// ---------------------------------------------------------------------------
// List

void VideoAnnotationController::reloadList() {
  if (parts_.list)
    parts_.list->reloadData();
}

void VideoAnnotationController::collectionViewDidSelectItem(int index) {
  if (index < 0 || index >= records_.size())
    return;
  // Paused before the editor is opened, because the editor is shown only at rate 0.
  if (parts_.player)
    parts_.player->pause();
  if (parts_.controls)
    parts_.controls->setPlayImage(kPlay);
  // A copy, so it stays valid even if the calls below lead to a change in records_.
  const VideoGraphicsModel model = records_.at(index);
  showAnnotationStartTime_endTime_graphicIndex(double(model.beginTime), double(model.endTime),
                                               index);
  tapVideoGraphics(model);
}

bool VideoAnnotationController::tapVideoGraphics(const VideoGraphicsModel &model) {
  SKTGraphicView *canvas = parts_.canvas;
  // A hidden graphic is not selected. The false result sends deleteGraphic down its other path.
  if (!canvas || !model.graphic || isZeroRect(model.graphic->bounds()))
    return false;
  const SKTGraphicList all = canvas->graphics();
  for (int i = 0; i < all.size(); ++i)
    if (all.at(i) == model.graphic) {
      canvas->changeSelectionIndexes({i});
      return true;
    }
  return false;
}

void VideoAnnotationController::deleteGraphic(qint64 index) {
  if (index < 0 || index >= records_.size())
    return;
  // Holds the graphic itself, because its record may be removed by the canvas's report while it is
  // still needed for the lookup below.
  const SKTGraphicPtr graphic = records_.at(index).graphic;
  SKTGraphicView *canvas = parts_.canvas;
  if (tapVideoGraphics(records_.at(index)) && canvas && !canvas->selectedGraphics().isEmpty()) {
    // Shown now: the canvas's own (undoable) delete, whose report removes
    // the record.
    canvas->deleteSelection();
  } else if (canvas && graphic) {
    // Hidden at this time: the graphic goes with its record.
    setBoundsQuietly(*graphic, records_.at(index).originalBound);
    canvas->deleteGraphic(graphic);
  }
  // Whatever the canvas reported, the record is gone afterwards.
  const int left = indexOfGraphic(graphic.get());
  // Still present means deleteGraphicsForVideo did not remove this record, so the same clean-up is
  // done here.
  if (left >= 0) {
    records_.removeAt(left);
    reloadList();
    closeTimeEditor();
    setVideoPreviewHelperText();
  }
}

// ---------------------------------------------------------------------------
// Thumbnails and helper text

QImage VideoAnnotationController::createVideoImageAtTime(qint64 seconds) {
  QImage frame = frames_ ? frames_(seconds) : QImage();
  if (frame.isNull()) {
    // No readable frame: the picture alone, on black.
    QSize size = parts_.canvas ? parts_.canvas->canvasSize().toSize() : QSize();
    // An absent canvas leaves an invalid size, which counts as empty too, so the image gets usable
    // dimensions either way.
    if (size.isEmpty())
      size = QSize(16, 9);
    frame = QImage(size, QImage::Format_RGB32);
    frame.fill(Qt::black);
  }
  return frame;
}

QImage VideoAnnotationController::composeThumbnail(QImage frame,
                                                   const VideoGraphicsModel &model) const {
  // Wide frames are shrunk; narrow ones are not enlarged.
  if (frame.width() > kThumbnailWidth)
    frame = frame.scaledToWidth(kThumbnailWidth, Qt::SmoothTransformation);
  frame = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (!model.graphic)
    return frame;
  const AnnotationPicture picture = pictureForGraphic(*model.graphic);
  if (picture.isNull())
    return frame;
  QPainter p(&frame);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The canvas's coordinates are the movie's pixels.
  const QSizeF canvasSize = parts_.canvas ? parts_.canvas->canvasSize() : QSizeF(frame.size());
  // Maps canvas coordinates to the reduced frame. With a canvas 1920 wide and a frame 480 wide the
  // factor is 0.25, so a picture at x 400 lands at 100. An empty canvas side gives 1.0 and avoids
  // a division by zero.
  const double sx = canvasSize.width() > 0 ? frame.width() / canvasSize.width() : 1.0;
  const double sy = canvasSize.height() > 0 ? frame.height() / canvasSize.height() : 1.0;
  const QRectF r = picture.rect;
  p.drawImage(QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy), picture.image);
  return frame;
}

QImage VideoAnnotationController::getvideoAnnotationImageTime(const VideoGraphicsModel &model) {
  // A hidden graphic has no bounds to draw from, so its earlier thumbnail is kept instead of being
  // replaced by a frame without it.
  if (model.graphic && isZeroRect(model.graphic->bounds()) && !model.imageVideo.isNull())
    return model.imageVideo;
  // Without a grabber the frame is read here, and the caller waits for it.
  if (!grabber_)
    return composeThumbnail(createVideoImageAtTime(model.beginTime), model);
  QImage frame = frameCache_.value(model.beginTime);
  // On a cache miss the frame is requested and a black one takes its place for now. frameArrived
  // composes the thumbnail again once the real frame is there.
  if (frame.isNull()) {
    grabber_->request(model.beginTime);
    QSize size = parts_.canvas ? parts_.canvas->canvasSize().toSize() : QSize();
    if (size.isEmpty())
      size = QSize(16, 9);
    frame = QImage(size.scaled(kThumbnailWidth, kThumbnailWidth, Qt::KeepAspectRatio),
                   QImage::Format_RGB32);
    frame.fill(Qt::black);
  }
  return composeThumbnail(frame, model);
}

void VideoAnnotationController::setFrameGrabber(AsyncFrameGrabber *grabber) {
  // Setting null makes later thumbnails read their frames directly through frames_ again.
  grabber_ = grabber;
  if (grabber)
    connect(grabber, &AsyncFrameGrabber::frameReady, this,
            &VideoAnnotationController::frameArrived);
}

void VideoAnnotationController::frameArrived(qint64 second, const QImage &frame) {
  if (frame.isNull())
    return; // the black stand-in stays
  // Bounds the cache by emptying it whole; a dropped frame is requested again when next needed.
  // This comes before the insert, so the new frame survives for the lookup in the loop.
  if (frameCache_.size() >= 64)
    frameCache_.clear();
  frameCache_.insert(second, frame.width() > kThumbnailWidth
                                 ? frame.scaledToWidth(kThumbnailWidth, Qt::SmoothTransformation)
                                 : frame);
  bool changed = false;
  for (VideoGraphicsModel &model : records_) {
    // Several records may begin at the same second and share the frame. If a begin time has
    // changed since the request, the frame is cached but does not touch that record.
    if (model.beginTime != second || !model.graphic)
      continue;
    // A hidden graphic is pictured at its real place for the moment.
    const QRectF shown = model.graphic->bounds();
    const bool hidden = isZeroRect(shown);
    if (hidden)
      setBoundsQuietly(*model.graphic, model.originalBound);
    model.imageVideo = composeThumbnail(frameCache_.value(second), model);
    // Hidden again as soon as the picture is made; both changes go through setBoundsQuietly and
    // leave no undo step.
    if (hidden)
      setBoundsQuietly(*model.graphic, shown);
    changed = true;
  }
  if (changed)
    reloadList();
}

void VideoAnnotationController::setVideoPreviewHelperText() {
  QLabel *label = parts_.helperText;
  if (!label)
    return;
  // The text depends on the number of records, so this is called again after records are added or
  // removed.
  const HelperText h = videoPreviewHelperText(int(records_.size()));
  QFont font(QStringLiteral("AvenirNext-Medium"));
  font.setPointSize(h.pointSize);
  label->setFont(font);
  label->setWordWrap(!h.centred); // the header stays on one line
  label->setText(h.text);
  label->setAlignment(h.centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignTop));
  if (h.centred) {
    label->setFixedHeight(h.height);
  } else {
    // The hint's lines wrap at the panel's width: the panel's layout may
    // give it more than its usual height when this desktop's fonts need it.
    label->setMinimumHeight(h.height);
    // Lifts the maximum that setFixedHeight left behind when the header was shown before.
    label->setMaximumHeight(QWIDGETSIZE_MAX);
  }
}

} // namespace output::video
