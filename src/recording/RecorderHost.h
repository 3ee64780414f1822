#pragma once

#include <QString>
#include <QUrl>

namespace recording {

// Where the recorders hand their results: the application object's editor
// openers, which live above this library. The launch installs the real one
// (src/app), tests a fake.
class RecorderHost {
public:
  virtual ~RecorderHost() = default;
  // The movie opens in the editor's video mode.
  virtual void openRecordingCanvasWithVideoUrl(const QUrl &url) = 0;
  // The still opens in the editor (read before this returns).
  virtual void openCanvasForWebcamImage(const QString &path) = 0;
  // A message for the user (the error alert).
  virtual void showError(const QString &message) = 0;

  static RecorderHost *current();
  static void install(RecorderHost *host); // not owned; nullptr removes it
};

} // namespace recording
