#include "app/launch/AppNeighbours.h"

#include "app/regions/CustomizeFixedRegionWndowController.h"
#include "app/regions/FixedRegionCaptureWindowController.h"
#include "appcore/AppDelegate.h"
#include "appcore/hub/WindowHub.h"
#include "preferences/PreferencesParts.h"
#include "recording/CamRecordingWindow.h"
#include "recording/ScreenRecordingWindowController.h"
#include "service/KorvelServiceProvider.h"

bool AppNeighbours::showShareFileWindow() {
  if (!WindowHub::shared().isRegistered(HubWindow::ShareFiles))
    return false; // the caller says it is not there
  app_->showShareFileWindow();
  return app_->window(HubWindow::ShareFiles) != nullptr;
}
void AppNeighbours::dismissShareFileWindow() {
  app_->dismissShareFileWindow();
}
void AppNeighbours::dismissPreferenceWindow() {
  app_->dismissPreferenceWindow();
}
void AppNeighbours::dismissGalleryWindow() {
  app_->dismissGalleryWindow();
}
void AppNeighbours::dismissScreenCaptureWindow() {
  app_->dismissScreenCaptureWindow();
}
void AppNeighbours::DismissWebCamController() {
  app_->DismissWebCamController();
}
void AppNeighbours::cancelUploadItem() {
  app_->cancelUploadItem();
}
void AppNeighbours::DismissUploadWindowController() {
  app_->DismissUploadWindowController();
}
bool AppNeighbours::hasUploadWindow() {
  return app_->uploader() != nullptr;
}

bool AppNeighbours::ShowZCLoginWindowController() {
  app_->ShowZCLoginWindowController();
  return true;
}

void AppNeighbours::enableMenuItems(bool enable) {
  app_->enableMenuItems(enable);
}
void AppNeighbours::SetStatusBar() {
  app_->SetStatusBar();
}
void AppNeighbours::resetStatusBar() {
  app_->resetStatusBar();
}

// The editor menus hang on the editor the application object holds; the
// capture road registers its editor (and its mode) there before asking for
// them. A new File menu for the mode, then every Edit item off until the
// canvas says otherwise.
void AppNeighbours::attachEditorMenus(bool) {
  app_->createFileMenu();
  app_->addMenuItems();
  app_->enableDeselectAllButton(false);
  app_->enableSelectAllButton(false);
  app_->enableUndoButton(false);
  app_->enableRedoButton(false);
}
void AppNeighbours::detachEditorMenus() {
  app_->removeMenuItems();
}

bool AppNeighbours::hasScreenRecorder() {
  return app_->getScreenRecordingWindowInstance() != nullptr;
}
// A recorder that cannot work here (no X11 session, the recording module
// missing) says why instead of "not available".
bool AppNeighbours::openScreenRecorder() {
  QString error;
  auto *recorder = recording::ScreenRecordingWindowController::create(&error);
  if (!recorder) {
    app_->ShowAlertWindowController(error);
    return true;
  }
  app_->setScreenRecordingWindow(recorder);
  recorder->showWindow();
  return true;
}

bool AppNeighbours::openWebcam(bool still, int deviceIndex) {
  QString error;
  auto *window = recording::CamRecordingWindow::create(&error);
  if (!window) {
    app_->ShowAlertWindowController(error);
    return true;
  }
  // The menu's camera, found again among the recorder's by its device path
  // or name; otherwise the one at the same place.
  const QList<recording::CameraInfo> cameras = recording::DeviceCatalog::current()->cameras();
  recording::CameraInfo chosen = cameras.value(deviceIndex);
  if (deviceIndex >= 0 && deviceIndex < app_->devicesArray.size()) {
    const platform::CaptureDevice &menu = app_->devicesArray.at(deviceIndex);
    for (const recording::CameraInfo &c : cameras)
      if (c.id == QString::fromUtf8(menu.uniqueID) || c.name == menu.localizedName) {
        chosen = c;
        break;
      }
  }
  app_->setCamRecordingWindow(window);
  if (still)
    window->setImageCaptureFromDevice(chosen);
  else
    window->setVideoCaptureFromDevice(chosen);
  window->showWindow();
  return true;
}

bool AppNeighbours::isVideoAccess() {
  return AppDelegate::isVideoAccess();
}
int AppNeighbours::cameraCount() {
  return int(app_->devicesArray.size());
}

bool AppNeighbours::hasFixedRegionFrame() {
  return app_->fixedRegionWindow() != nullptr;
}

bool AppNeighbours::openFixedRegionFrame(int regionIndex) {
  if (regionIndex < 0 || regionIndex >= app_->arrayCaptureRegions.size())
    return false;
  FixedRegionCaptureWindowController::openForRegion(app_->arrayCaptureRegions.at(regionIndex));
  return true;
}

// One close path for the frame: the application object's, which the editor
// teardown uses too.
void AppNeighbours::closeFixedRegionFrame() {
  app_->closeFixedRegionCaptureWindow();
}

bool AppNeighbours::openRegionEditor() {
  CustomizeFixedRegionWndowController::shared()->showEditor();
  return true;
}

// The session ends with its password: no silent sign-in after a logout.
void AppNeighbours::clearSession() {
  korvelService()->SetZelcorSessionID(std::nullopt);
  korvelService()->SetSessionPassword(QString());
}

void AppNeighbours::removeAllFileData() {
  if (korvelService()->hooks.fileManagerRemoveAllData)
    korvelService()->hooks.fileManagerRemoveAllData();
}

void AppNeighbours::signInSilently() {
  korvelService()->signInSilently();
}

void AppNeighbours::setIsImplicitUpdate(bool implicit) {
  korvelService()->isImplicitUpdate = implicit;
}

bool AppNeighbours::startUpdateDownload(const QUrl &url,
                                        std::function<void(bool, const QString &)> done) {
  return PreferencesParts::startUpdateDownload(url, std::move(done));
}
