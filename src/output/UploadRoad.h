#pragma once

#include "editor/hooks/OutputUploadRequest.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

// How an output window sends a finished file (a capture PNG, a GIF, a
// movie) to the hosted service. The upload window and the service client
// live in the sharing library, above this one, which installs its road at
// start-up; until then (and in builds without it) the default road tells the
// user that uploading is not available yet. Main thread only.

// What goes with a file on its way to the hosted service.
struct UploadRequestInfo {
  // The user's choices for this upload: the stored name (a base name such
  // as "Demo.mp4"; empty: the file's own name), tags, send-link and the
  // source movie.
  OutputUploadRequest request;
  // The bytes to send when the caller already holds them; empty: the file
  // at the path is read.
  QByteArray data;
  // Called once, on the main thread, when the upload has ended: true when
  // the file is on the service (only then may the caller count its capture
  // as saved). Not called when the upload never started (uploadFile
  // answered false).
  std::function<void(bool uploaded)> finished;
};

class OutputUploadRoad {
public:
  virtual ~OutputUploadRoad() = default;

  // Whether an upload may start now. When not, the user is told why (the
  // sign-in window, "You can upload one image at a time", "No internet
  // connection.") and the answer is false. Output windows ask this before
  // they spend time making the file (an export, a GIF).
  virtual bool passGates(QWidget *parent) = 0;

  // Uploads the finished file at path in the upload window: images, GIFs and
  // MP4 movies as they are, other movies converted to MPEG-4 first. Answers
  // false (after telling the user why) when the upload did not start.
  virtual bool uploadFile(const QString &path, const UploadRequestInfo &info, QWidget *parent) = 0;

  // Whether an upload window is open (a second upload is refused meanwhile).
  virtual bool isUploading() const = 0;
};

namespace UploadRoad {

// Installs the road every output window uses; nullptr goes back to the
// default. The road is not owned.
void install(OutputUploadRoad *road);
// The installed road, or the default one.
OutputUploadRoad &get();
// Whether a real road is installed (not the default).
bool isInstalled();

} // namespace UploadRoad
