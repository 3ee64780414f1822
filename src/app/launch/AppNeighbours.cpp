#include "app/launch/AppNeighbours.h"

#include "app/core/AppDelegate.h"
#include "app/regions/CustomizeFixedRegionWndowController.h"
#include "app/regions/FixedRegionCaptureWindowController.h"
#include "preferences/PreferencesParts.h"
#include "service/KorvelServiceProvider.h"

namespace {
KorvelServiceProvider *service() {
  return KorvelServiceProvider::sharedInstance();
}
} // namespace

bool AppNeighbours::showShareFileWindow() {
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
// capture road registers its editor there before asking for them.
void AppNeighbours::attachEditorMenus(bool) {
  app_->addMenuItems();
}
void AppNeighbours::detachEditorMenus() {
  app_->removeMenuItems();
}

bool AppNeighbours::hasScreenRecorder() {
  return app_->getScreenRecordingWindowInstance() != nullptr;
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

void AppNeighbours::clearSession() {
  service()->SetZelcorSessionID(std::nullopt);
}

void AppNeighbours::removeAllFileData() {
  if (service()->hooks.fileManagerRemoveAllData)
    service()->hooks.fileManagerRemoveAllData();
}

bool AppNeighbours::isReachable() {
  return app_->isReachable;
}
QString AppNeighbours::serverURL() {
  return service()->GetServerURL().value_or(QString());
}
QString AppNeighbours::userID() {
  return service()->GetUserID().value_or(QString());
}

void AppNeighbours::implicitLogin(const QString &userId, const QString &password) {
  KorvelServiceProvider *p = service();
  p->ZCLogin_Password_deviceToken_deviceUDID_implicitLogin(
      userId, KorvelServiceProvider::EncryptPasswordForLogin(password), QString(), QString(), true);
}

void AppNeighbours::setIsImplicitUpdate(bool implicit) {
  service()->isImplicitUpdate = implicit;
}

bool AppNeighbours::startUpdateDownload(const QUrl &url,
                                        std::function<void(bool, const QString &)> done) {
  return PreferencesParts::startUpdateDownload(url, std::move(done));
}
