#pragma once

#include "editor/hooks/OutputUploadRequest.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class VideoSiteUploadWindow;

namespace output::video {

// The destinations of an exported movie that this library can serve
// itself: the save panel, and the video-site upload window through the
// hand-off the sharing library installs. Errors go to `showError`.
class VideoOutputDefaults {
public:
  using ErrorFn = std::function<void(const QString &)>;
  VideoOutputDefaults(QWidget *window, ErrorFn showError);

  // Called once a movie has really been saved or uploaded (the editor then
  // counts its work as saved).
  std::function<void()> onSaved;
  ~VideoOutputDefaults();

  // The movie save panel: no name proposed, ".mp4" added to a name typed
  // without an extension; the file is copied to the chosen place
  // (completely, or not at all).
  void opensavePanelForVideoWithUrl(const QUrl &movie);
  // The upload to the hosted service through the upload road, with the
  // tags chosen for the video (comma-joined, may be empty).
  void startUploadVideoWithUrl(const QUrl &movie, const OutputUploadRequest &request = {});
  // Whether an upload may start now (asked before the export is made; the
  // road tells the user why not).
  bool uploadGatesPass();
  // The video-site upload window, made once and reused: the title is
  // "Korvel_<dd-MM-yyyy-HH-mm-ss>.mp4", the file the exported movie.
  void showYoutubeUploadWindowWithVideoUrl(const QUrl &movie);

  // Copies `from` to `to` through a temporary file beside `to`, replacing
  // it only once the copy is complete. False with the reason otherwise.
  static bool copyMovie(const QString &from, const QString &to, QString *error);
  // The save panel's name rule.
  static QString withMovieExtension(const QString &path);

private:
  QPointer<QWidget> window_;
  ErrorFn showError_;
  std::unique_ptr<VideoSiteUploadWindow> youtubeWindow_;
};

} // namespace output::video
