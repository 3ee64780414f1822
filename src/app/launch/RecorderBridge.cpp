/*
 * Passes each call of the recorders on unchanged; the application object is not owned and must
 * outlive the bridge.
 */
#include "app/launch/RecorderBridge.h"

#include "appcore/AppDelegate.h"

void RecorderBridge::openRecordingCanvasWithVideoUrl(const QUrl &url) {
  app_->openRecordingCanvasWithVideoUrl(url);
}

void RecorderBridge::openCanvasForWebcamImage(const QString &path) {
  app_->openCanvasForWebcamImage(path);
}

void RecorderBridge::showError(const QString &message) {
  app_->ShowAlertWindowController(message);
}
