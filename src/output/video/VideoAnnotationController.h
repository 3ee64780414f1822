#pragma once

#include "output/video/AnnotateVideoHelperWindow.h"
#include "output/video/VideoAnnotationCollectionViewItem.h"
#include "output/video/VideoGraphicsModel.h"
#include "output/video/VideoPlayer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QLabel;
class SKTGraphicView;

namespace output::video {

class AsyncFrameGrabber;
class VideoAnnotationListView;
class VideoControlBar;

// The video mode's behaviour: the timed annotations of one movie, the
// player's periodic observer that drives the position slider, the time
// label and the annotations' visibility, play, pause and seeking, the
// canvas's reports (a graphic drawn, moved, deleted), the annotation list
// and the time editor window. Everything runs on the main thread.
//
// Annotations are found by their graphic's identity: a list selection or
// delete acts on the record's own graphic, never on whatever lies under a
// point of the canvas.
class VideoAnnotationController : public QObject,
                                  public AnnotateVideoTimeDelegate,
                                  public VideoAnnotationCollectionItemProtocol {
  Q_OBJECT
public:
  // The upright movie frame at a whole second (the movie's size), or a null
  // image when it cannot be read.
  using FrameSource = std::function<QImage(qint64 second)>;

  struct Parts {
    VideoPlayer *player = nullptr;
    SKTGraphicView *canvas = nullptr;
    VideoControlBar *controls = nullptr;
    VideoAnnotationListView *list = nullptr;
    QLabel *helperText = nullptr; // may be null
  };

  VideoAnnotationController(Parts parts, FrameSource frames, QObject *parent = nullptr);
  ~VideoAnnotationController() override;

  QList<VideoGraphicsModel> &arrVideoAnnotation() { return records_; }
  const QList<VideoGraphicsModel> &arrVideoAnnotation() const { return records_; }
  VideoPlayer *player() const { return parts_.player; }
  SKTGraphicView *canvas() const { return parts_.canvas; }

  // Called when the editor's effect popovers should close (a press on the
  // canvas); set by the editor.
  std::function<void()> closeSliderPopups;

  // ---- Player ----
  void observerRun();
  void showAnnotationForSpecificTime();
  void videoPlayButtonClicked();
  void videoSliderValueChange();
  void btnPreviewDidClicked();

  // ---- Canvas reports ----
  void addGraphicsForVideo(const SKTGraphicPtr &graphic);
  void refreshGraphicsForVideo(const SKTGraphicList &graphics);
  void deleteGraphicsForVideo(const SKTGraphicList &graphics);
  void mouseClickedGraphic();
  // The canvas selected a graphic: an annotation's graphic opens the time
  // editor for it.
  void toolDidSelect(const SKTGraphicPtr &graphic);

  // ---- Time editor ----
  void showAnnotationStartTime_endTime_graphicIndex(double begin, double end, int index);
  void annotateVideoStartTime_endTime_graphicIndex(double begin, double end, int index) override;
  AnnotateVideoHelperWindow *annotateVideoWindow() const { return timeEditor_; }
  void closeTimeEditor();

  // ---- List ----
  void collectionViewDidSelectItem(int index);
  // Selects the record's own graphic on the canvas; false when it is hidden
  // at the current time or no longer on the canvas.
  bool tapVideoGraphics(const VideoGraphicsModel &model);
  void deleteGraphic(qint64 index) override;

  // ---- Thumbnails and helper text ----
  // Frames for thumbnails grabbed off the main thread (instead of the frame
  // source): a thumbnail first shows the picture over the frame last seen
  // for that second, or over black, and is completed when the frame comes.
  void setFrameGrabber(AsyncFrameGrabber *grabber);
  QImage getvideoAnnotationImageTime(const VideoGraphicsModel &model);
  QImage createVideoImageAtTime(qint64 seconds);
  void setVideoPreviewHelperText();

  // Index of the record whose graphic is `graphic`, or -1.
  int indexOfGraphic(const SKTGraphic *graphic) const;
  // Sets a graphic's bounds for showing or hiding it: not an edit, so not
  // an undo step.
  void setBoundsQuietly(SKTGraphic &graphic, const QRectF &bounds) const;

  // The list thumbnails' width in pixels.
  static constexpr int kThumbnailWidth = 400;

private:
  void applyVisibility(VideoGraphicsModel &model, float t);
  QImage composeThumbnail(QImage frame, const VideoGraphicsModel &model) const;
  void frameArrived(qint64 second, const QImage &frame);
  float sliderTime() const;
  void reloadList();

  Parts parts_;
  FrameSource frames_;
  QList<VideoGraphicsModel> records_;
  QPointer<AnnotateVideoHelperWindow> timeEditor_;
  QPointer<AsyncFrameGrabber> grabber_;
  QHash<qint64, QImage> frameCache_; // thumbnail-sized frames by second
  bool rewinding_ = false;
};

} // namespace output::video
