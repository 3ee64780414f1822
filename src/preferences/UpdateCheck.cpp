#include "preferences/UpdateCheck.h"

#include "appcore/AppDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/Presenters.h"
#include "platform/UserDefaults.h"
#include "preferences/PreferenceHooks.h"
#include "service/KorvelServiceProvider.h"

#include <QCoreApplication>
#include <QDateTime>

using platform::UserDefaults;

UpdateCheck::UpdateCheck(QObject *parent) : QObject(parent) {}

UpdateCheck::~UpdateCheck() {
  stopObserving();
}

void UpdateCheck::set(State state, const QString &status, bool spinning) {
  state_ = state;
  status_ = status;
  spinning_ = spinning;
  Q_EMIT changed();
}

void UpdateCheck::stopObserving() {
  if (!observing_)
    return;
  observing_ = false;
  platform::NotificationCenter::defaultCenter().removeObserver(
      this, QStringLiteral("VERSION_UPDATE_RESPONSE"));
}

void UpdateCheck::checkForUpdate() {
  if (!AppDelegate::getAppDelegate()->isReachable) {
    platform::Presenters::AlertRequest r;
    r.message = QStringLiteral("No internet connection.");
    r.buttons = {QStringLiteral("Ok")};
    r.title = QStringLiteral("Korvel");
    platform::Presenters::beginAlert(r, [](int) {});
    return;
  }
  set(State::Checking, QStringLiteral("Checking for update."), true);
  if (!observing_) {
    observing_ = true;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("VERSION_UPDATE_RESPONSE"), [this](const platform::Notification &n) {
          checkForUpdateResponse(n.userInfo.isEmpty() ? std::nullopt
                                                      : std::optional<QVariantMap>(n.userInfo));
        });
  }
  korvelService()->checkForUpdateImplicit(false);
}

void UpdateCheck::upToDate() {
  set(State::Idle, QString(), false);
  Q_EMIT popoverRequested();
}

void UpdateCheck::checkForUpdateResponse(const std::optional<QVariantMap> &userInfo) {
  stopObserving();
  auto &defaults = UserDefaults::standard();
  if (!userInfo) {
    // The check failed: log in again silently when that can help.
    const QString password = PreferenceHooks::shared().password();
    if (AppDelegate::getAppDelegate()->isReachable && korvelService()->GetServerURL() &&
        !password.isEmpty())
      korvelService()->ZCLogin_Password_deviceToken_deviceUDID_implicitLogin(
          korvelService()->GetUserID().value_or(QString()),
          KorvelServiceProvider::EncryptPasswordForLogin(password), QString(), QString(), true);
    set(State::Idle, QStringLiteral("Korvel could not check for updates. Please try again later."),
        false);
    return;
  }
  if (!userInfo->contains(QStringLiteral("app_version"))) {
    if (userInfo->value(QStringLiteral("message")).toString() ==
        QLatin1String("App type Not Found."))
      upToDate();
    return;
  }
  korvelService()->isImplicitUpdate = false;
  const QString available = userInfo->value(QStringLiteral("app_version")).toString();
  defaults.setValue(QStringLiteral("LastUpdatedTimestamp"),
                    double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
  defaults.setValue(QStringLiteral("app_version"), available);
  const bool newer = AppDelegate::compareAppVersion_andAvailableVersion(
      QCoreApplication::applicationVersion(), available);
  if (!newer)
    return upToDate();
  const QVariant found = userInfo->value(QStringLiteral("greater_version_found"));
  if (found.typeId() != QMetaType::QString || found.toString() != QLatin1String("true")) {
    if (defaults.boolForKey(QStringLiteral("force_update")))
      defaults.setValue(QStringLiteral("force_update"), false);
    return upToDate();
  }
  const QString url = userInfo->value(QStringLiteral("url")).toString();
  if (userInfo->value(QStringLiteral("force_update")).toBool()) {
    defaults.setValue(QStringLiteral("force_update"), true);
    defaults.setValue(QStringLiteral("UPDATE_URL"), url);
  }
  availableVersion_ = available;
  startDownload(QUrl(url));
}

void UpdateCheck::startDownload(const QUrl &url) {
  lastUrl_ = url;
  savedPath_.clear();
  set(State::Downloading, QStringLiteral("Downloading update."), true);
  VersionDonwloadManager::initWithUrl_andDelegate(url, this, availableVersion_);
}

void UpdateCheck::retryDownload() {
  if (canRetry())
    startDownload(lastUrl_);
}

void UpdateCheck::downloadCompletion(float percentage) {
  if (state_ == State::Downloading)
    set(State::Downloading, QString::asprintf("Downloading... %.0f%%", double(percentage)), true);
}

void UpdateCheck::downloadComplete(const QString &path) {
  auto &defaults = UserDefaults::standard();
  if (defaults.boolForKey(QStringLiteral("force_update")))
    defaults.setValue(QStringLiteral("force_update"), false);
  savedPath_ = path;
  set(State::Downloaded,
      QStringLiteral("Korvel %1 was downloaded to %2. Quit Korvel and install it to update.")
          .arg(availableVersion_, path),
      false);
}

void UpdateCheck::downloadFailed(const QString &error) {
  // A forced update that cannot be had must not keep the user from
  // capturing; the next check asks again.
  auto &defaults = UserDefaults::standard();
  if (defaults.boolForKey(QStringLiteral("force_update")))
    defaults.setValue(QStringLiteral("force_update"), false);
  set(State::Failed, QStringLiteral("The update could not be downloaded: %1").arg(error), false);
}

void UpdateCheck::noInternetConnection() {
  set(State::Idle, QString(), false);
}
