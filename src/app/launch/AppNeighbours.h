#pragma once

#include "app/capture/CaptureNeighbours.h"

class AppDelegate;

// The capture road's neighbours in the running program: the application
// object's window hub and menus, the fixed-region windows, and the hosted
// service client. What no part of the program offers yet answers "not
// available".
class AppNeighbours : public CaptureNeighbours {
public:
  explicit AppNeighbours(AppDelegate *app) : app_(app) {}

  bool showShareFileWindow() override;
  void dismissShareFileWindow() override;
  void dismissPreferenceWindow() override;
  void dismissGalleryWindow() override;
  void dismissScreenCaptureWindow() override;
  void DismissWebCamController() override;
  void DismissUploadWindowController() override;
  bool hasUploadWindow() override;
  bool ShowZCLoginWindowController() override;
  void enableMenuItems(bool enable) override;
  void SetStatusBar() override;
  void resetStatusBar() override;
  void attachEditorMenus(bool gifMaker) override;
  void detachEditorMenus() override;

  bool hasScreenRecorder() override;
  bool openScreenRecorder() override;
  bool openWebcam(bool still, int deviceIndex) override;
  bool isVideoAccess() override;
  int cameraCount() override;

  bool hasFixedRegionFrame() override;
  bool openFixedRegionFrame(int regionIndex) override;
  void closeFixedRegionFrame() override;
  bool openRegionEditor() override;

  void clearSession() override;
  void cancelUploadItem() override;
  void removeAllFileData() override;
  void signInSilently() override;
  void setIsImplicitUpdate(bool implicit) override;
  bool startUpdateDownload(const QUrl &url,
                           std::function<void(bool, const QString &)> done) override;

private:
  AppDelegate *app_;
};
