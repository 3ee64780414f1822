#include "app/capture/AccountSession.h"

#include "app/capture/CaptureController.h"
#include "app/capture/CaptureNeighbours.h"
#include "app/capture/PasswordKeyring.h"
#include "appcore/AppDelegate.h"
#include "platform/Dispatch.h"
#include "platform/Settings.h"

#include <QPointer>

#include <QVariantMap>

// A password an older install left in the app cache is moved into the
// keyring by the keyring's owner (the service provider), which can still
// decrypt it; nothing here touches the app cache's entry.
bool AccountSession::setUserPassword(const QString &password) {
  if (!keyring_)
    return false;
  if (password.isNull())
    return keyring_->remove(QLatin1String(kKeyringService), QLatin1String(kKeyringKey));
  return keyring_->write(QLatin1String(kKeyringService), QLatin1String(kKeyringKey), password);
}

QString AccountSession::getUserPassword() {
  if (!keyring_)
    return {};
  return keyring_->read(QLatin1String(kKeyringService), QLatin1String(kKeyringKey))
      .value_or(QString());
}

void AccountSession::logoutUser() {
  QPointer<CaptureController> road(&road_);
  platform::dispatchMainAfter(1000, &road_, [road] {
    if (road)
      road->account().runLogout();
  });
}

void AccountSession::runLogout() {
  CaptureNeighbours &n = road_.neighbours();
  n.clearSession();
  road_.dismissCanvas();
  n.dismissPreferenceWindow();
  n.enableMenuItems(false);
  n.cancelUploadItem();
  n.DismissUploadWindowController();
  n.ShowZCLoginWindowController();
  n.dismissGalleryWindow();
  n.dismissShareFileWindow();
  n.dismissScreenCaptureWindow();
  n.DismissWebCamController();
  n.removeAllFileData();
  // The session's secrets go with it: the password and the cached account.
  if (keyring_)
    keyring_->remove(QLatin1String(kKeyringService), QLatin1String(kKeyringKey));
  settings::appCache.remove();
  platform::UserDefaults::standard().synchronize();
  n.SetStatusBar();
  n.resetStatusBar();
}
