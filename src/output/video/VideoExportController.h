#pragma once

#include "editor/hooks/OutputUploadRequest.h"
#include "output/video/AnnotateVideoHelper.h"
#include "output/video/VideoAnnotationProgress.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

namespace output::video {

class VideoAnnotationController;

// Where an exported movie goes next, and what the export asks of the
// application around it. Every function may be left empty; a missing
// destination is reported as not available.
struct VideoExportHandoff {
  std::function<void(const QUrl &)> opensavePanelForVideoWithUrl;
  // The exported movie and the request its export was started with.
  std::function<void(const QUrl &, const OutputUploadRequest &)> startUploadVideoWithUrl;
  std::function<void(const QUrl &)> showYoutubeUploadWindowWithVideoUrl;
  std::function<void(const QUrl &, bool saveLocally)> convertToMPEG4_saveLocally;
  // Asked before an export meant for the hosted service: false stops it
  // (whoever answers tells the user why).
  std::function<bool()> uploadGatesPass;
  std::function<void(bool)> enableMenuItems; // the status menu's capture items
  std::function<void(const QString &)> showError;
};

// The export from the editor: the progress window, the start a second
// later, the media engine's annotated export, and the hand-off of the new
// file by the command that started it:
//
//   started by            .mp4 result                 other result
//   save online           upload                      convert, then upload
//   save locally          save panel                  convert, then save panel
//   video site (flag)     video-site upload window    nothing
//
// The event loop keeps running throughout; the progress window is modal, so
// the user cannot start a second export meanwhile. A failed export closes
// the progress window, gives the menus back and shows the reason.
class VideoExportController : public QObject {
  Q_OBJECT
public:
  enum class Sender { None, SaveLocally, SaveOnline };

  VideoExportController(VideoAnnotationController *annotations, VideoExportHandoff handoff,
                        QObject *parent = nullptr);
  ~VideoExportController() override;

  // The movie being annotated.
  void setSource(const QUrl &movie);
  // The window the progress window and messages belong to.
  void setWindow(QWidget *window) { window_ = window; }

  bool isSaveVideoLocally = false;
  bool isSaveVideoOnline = false;
  bool isUploadVideoToYoutube = false; // set by the caller before convertVideo
  QUrl videoAnnotationUrl;             // the last exported file
  int startDelayMs = 1000;

  // Starts an export; the request (its name names the file when set) goes
  // with this export to its hand-off. Ignored while an export runs.
  void convertVideo(Sender sender, const OutputUploadRequest &request = {});
  void annototatedVideoGenerated(const QString &path, const QString &error);
  bool isExporting() const { return exporting_; }
  VideoAnnotationProgress *progressWindow() const { return progress_; }

Q_SIGNALS:
  void exportEnded(bool succeeded);

private:
  void startExport();
  void fail(const QString &reason);

  VideoAnnotationController *annotations_;
  VideoExportHandoff handoff_;
  QUrl movie_;
  OutputUploadRequest request_; // of the export in progress, or the last one
  QPointer<QWidget> window_;
  QPointer<VideoAnnotationProgress> progress_;
  std::unique_ptr<AnnotateVideoHelper> helper_;
  bool exporting_ = false;
};

} // namespace output::video
