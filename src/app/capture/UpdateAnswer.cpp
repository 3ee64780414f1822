/*
 * Carries a version answer from the service through to a finished or failed download. A usable
 * answer is stored in the user defaults; a newer version then raises the alert, and its button
 * code leads to the download, whose callback ends in quitting or in an error message. The
 * overloads without an address take it from the settings instead of from the answer.
 */
#include "app/capture/UpdateAnswer.h"

#include "app/capture/CaptureController.h"
#include "app/capture/CaptureNeighbours.h"
#include "app/capture/CapturePrompts.h"
#include "appcore/AppDelegate.h"
#include "platform/Settings.h"
#include "service/VersionAnswer.h"

#include <QCoreApplication>
#include <QPointer>

bool UpdateAnswer::isNewerVersion(const QString &current, const QString &available) {
  return AppDelegate::compareAppVersion_andAvailableVersion(current, available);
}

void UpdateAnswer::checkForUpdateResponse(const std::optional<QVariantMap> &userInfo) {
  const VersionAnswer answer =
      VersionAnswer::read(userInfo, QCoreApplication::applicationVersion());
  switch (answer.kind) {
  case VersionAnswer::Kind::Failed:
    // The check failed: sign in again silently when the service can.
    road_.neighbours().signInSilently();
    return;
  case VersionAnswer::Kind::NoVersion:
    return; // e.g. "App type Not Found."
  case VersionAnswer::Kind::UpToDate:
  case VersionAnswer::Kind::Newer:
    break;
  }
  // Only UpToDate and Newer get here; the other two kinds return before the flag or the stored
  // values are touched.
  road_.neighbours().setIsImplicitUpdate(false);
  answer.store(platform::UserDefaults::standard());
  if (answer.kind == VersionAnswer::Kind::Newer)
    showAlert(QUrl(answer.url));
}

void UpdateAnswer::showAlert() {
  showAlert(QUrl(settings::updateUrl.get()));
}

void UpdateAnswer::showAlert(const QUrl &installer) {
  const QString version = settings::appVersion.get();
  // The callback may run after the controller is gone. The guarded pointer is null by then, and
  // the button press is dropped.
  QPointer<CaptureController> road(&road_);
  road_.prompts().showUpdateAvailable(version, [road, installer](int code) {
    if (road)
      road->updates().alertEnded(code, installer);
  });
}

void UpdateAnswer::alertEnded(int code) {
  alertEnded(code, QUrl(settings::updateUrl.get()));
}

void UpdateAnswer::alertEnded(int code, const QUrl &url) {
  // Cleared before the code is looked at, so Cancel and Download both end the alert.
  AppDelegate::getAppDelegate()->isAlertLoaded = false;
  road_.neighbours().applyDockRule();
  if (code == 0)
    return; // "force_update" stays: the next gated command asks again
  // An empty update address in the settings gives an empty QUrl, which ends here as a failed
  // download.
  if (!url.isValid() || url.isEmpty()) {
    downloadFailed(QObject::tr("The update has no download address."));
    return;
  }
  QPointer<CaptureController> road(&road_);
  const bool started =
      road_.neighbours().startUpdateDownload(url, [road](bool ok, const QString &error) {
        if (!road)
          return;
        if (ok)
          road->updates().downloadComplete();
        else
          road->updates().downloadFailed(error);
      });
  // A download that does not start takes the same path as one that breaks off, so the stored
  // update state is ended in both cases.
  if (!started)
    downloadFailed(QObject::tr("Downloading updates is not available yet."));
}

void UpdateAnswer::downloadComplete() {
  VersionAnswer::downloadEnded(platform::UserDefaults::standard());
  // Quitting comes last, after the end of the download has been recorded.
  QCoreApplication::quit();
}

void UpdateAnswer::downloadFailed(const QString &error) {
  // A forced update that cannot be downloaded must not keep the user from
  // capturing: the next version check asks again.
  VersionAnswer::downloadEnded(platform::UserDefaults::standard());
  QString message = QObject::tr("The new version of Korvel could not be downloaded.");
  if (!error.isEmpty())
    message += QLatin1Char('\n') + error;
  road_.prompts().showError(message);
}
