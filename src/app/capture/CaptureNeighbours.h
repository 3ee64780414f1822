#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// What the capture road needs of the windows and services other parts of
// the program own: the window hub, the menus, the recorders, the fixed-region
// windows, the update download and the service client. The launch installs
// the real one; until a part exists, its operations answer false ("not
// available") and the capture road tells the user so. Tests install a fake
// that records the calls.
class CaptureNeighbours {
public:
  virtual ~CaptureNeighbours() = default;

  // Window hub and menus.
  virtual bool showShareFileWindow() { return false; }
  virtual void dismissShareFileWindow() {}
  virtual void dismissPreferenceWindow() {}
  virtual void dismissGalleryWindow() {}
  virtual void dismissScreenCaptureWindow() {}
  virtual void DismissWebCamController() {}
  virtual void DismissUploadWindowController() {}
  virtual bool hasUploadWindow() { return false; }
  virtual bool ShowZCLoginWindowController() { return false; }
  virtual void enableMenuItems(bool) {}
  virtual void SetStatusBar() {}
  virtual void resetStatusBar() {}
  virtual void attachEditorMenus(bool /*gifMaker*/) {}
  virtual void detachEditorMenus() {}
  virtual void applyDockRule() {}

  // Recorders.
  virtual bool hasScreenRecorder() { return false; }
  virtual bool openScreenRecorder() { return false; }
  virtual bool isVideoAccess() { return true; }
  virtual int cameraCount() { return 0; }
  virtual bool openWebcam(bool /*still*/, int /*deviceIndex*/) { return false; }

  // Fixed-size regions.
  virtual bool hasFixedRegionFrame() { return false; }
  virtual bool openFixedRegionFrame(int /*regionIndex*/) { return false; }
  virtual void closeFixedRegionFrame() {}
  virtual bool openRegionEditor() { return false; }

  // Service client and update download.
  virtual void clearSession() {}
  virtual void cancelUploadItem() {}
  virtual void removeAllFileData() {}
  // The service's silent sign-in with the saved account (it decides
  // whether it can start).
  virtual void signInSilently() {}
  virtual void setIsImplicitUpdate(bool) {}
  // done(ok, error) runs on the main thread when the download has ended;
  // answers false when no download could be started.
  virtual bool startUpdateDownload(const QUrl &, std::function<void(bool, const QString &)>) {
    return false;
  }
};
