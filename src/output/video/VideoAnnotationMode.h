#pragma once

#include "output/video/VideoExportController.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QLabel;
class QPushButton;
class QWidget;
class SKTGraphicView;

namespace output::video {

class AsyncFrameGrabber;
class MediaEnginePlayer;
class VideoAnnotationController;
class VideoAnnotationListView;
class VideoOutputDefaults;
class VideoControlBar;
class VideoPlayer;
class VideoPlayerView;

// The editor's video mode in one piece: the player, the annotation canvas
// laid over the movie, the control bar, the annotation list with its
// helper text and preview button, the time editor and the export. The
// editor's window hands over the containers to build into and its video
// canvas, forwards the canvas's reports, and calls the output actions.
class VideoAnnotationMode : public QObject {
  Q_OBJECT
public:
  // Where the pieces go. A null container leaves that piece out (tests);
  // each piece fills its container with a layout of its own.
  struct Containers {
    QWidget *player = nullptr;   // the movie with the canvas over it
    QWidget *controls = nullptr; // play button, position slider, time label
    QWidget *list = nullptr;     // helper text, annotation list, preview button
    // The window keeps the canvas in the player's area and places it over
    // the movie itself (see layoutChanged); otherwise the player view holds
    // and places the canvas.
    bool windowPlacesCanvas = false;
  };

  explicit VideoAnnotationMode(QObject *parent = nullptr);
  ~VideoAnnotationMode() override;

  // Opens the movie in the player (the media engine's) and builds the
  // pieces. False with the reason when the movie cannot be played.
  bool open(const QUrl &movie, SKTGraphicView *canvas, const Containers &containers,
            QString *error = nullptr);
  // The same over a player of the caller's (tests: a fake on a virtual
  // clock); frames for thumbnails come from `frames`.
  void openWithPlayer(const QUrl &movie, VideoPlayer *player, const QSize &movieSize,
                      std::function<QImage(qint64)> frames, SKTGraphicView *canvas,
                      const Containers &containers);

  QUrl movie() const { return movie_; }
  QSize movieSize() const { return movieSize_; }
  VideoPlayer *player() const;
  VideoAnnotationController *annotations() const { return annotations_.get(); }
  VideoExportController *exporter() const { return export_.get(); }
  VideoControlBar *controlBar() const;
  VideoAnnotationListView *listView() const;
  VideoPlayerView *playerView() const;
  QPushButton *previewButton() const;
  QLabel *helperText() const;

  // Where exported movies go next and the menu and error hooks. What is
  // left empty is served here: the save panel, the upload road, the
  // video-site window through its hand-off, the application object's menu
  // items and error alert.
  void setExportHandoff(VideoExportHandoff handoff);
  // Called when an exported movie was really saved or uploaded.
  std::function<void()> onSaved;

  // The output actions of video mode: export, then save, upload or hand to
  // the video site. The request's name names the exported file; an upload
  // carries the request on to the upload road.
  void saveVideoLocally(const OutputUploadRequest &request = {});
  void saveVideoOnline(const OutputUploadRequest &request = {});
  void uploadVideoToYoutube(const OutputUploadRequest &request = {});

  // The window placed the canvas anew at `movieRect` (player area
  // coordinates): the picture follows it.
  void layoutChanged(const QRectF &movieRect);

  // Stops playback, closes the time editor and drops the pieces.
  void teardown();

private:
  void build(SKTGraphicView *canvas, const Containers &containers);
  VideoExportHandoff completed(VideoExportHandoff handoff);
  void makeExporter();

  QUrl movie_;
  QSize movieSize_;
  std::unique_ptr<MediaEnginePlayer> ownPlayer_;
  QPointer<VideoPlayer> player_;
  std::unique_ptr<AsyncFrameGrabber> grabber_;
  std::function<QImage(qint64)> frames_;
  QPointer<VideoPlayerView> playerView_;
  QPointer<VideoControlBar> controls_;
  QPointer<VideoAnnotationListView> list_;
  QPointer<QLabel> helperText_;
  QPointer<QPushButton> btnPreview_;
  QList<QPointer<QWidget>> built_;
  bool windowPlacesCanvas_ = false;
  std::unique_ptr<VideoAnnotationController> annotations_;
  std::unique_ptr<VideoExportController> export_;
  VideoExportHandoff handoff_;
  std::unique_ptr<VideoOutputDefaults> defaults_;
};

} // namespace output::video
