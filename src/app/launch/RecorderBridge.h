#pragma once

#include "recording/RecorderHost.h"

class AppDelegate;

// The recorders' hand-off in the running program: movies and stills go to
// the application object's editor openers, messages to its error alert.
class RecorderBridge : public recording::RecorderHost {
public:
  explicit RecorderBridge(AppDelegate *app) : app_(app) {}
  void openRecordingCanvasWithVideoUrl(const QUrl &url) override;
  void openCanvasForWebcamImage(const QString &path) override;
  void showError(const QString &message) override;

private:
  AppDelegate *app_;
};
