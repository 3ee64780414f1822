#include "appcore/AccountService.h"

#include "platform/UserDefaults.h"

#include <QDebug>

using platform::UserDefaults;

QString StoredAccountState::GetZelcorSessionID() const {
  return UserDefaults::standard().stringForKey("session_id");
}

QString StoredAccountState::GetServerURL() const {
  return UserDefaults::standard().stringForKey("DOMAIN");
}

QVariantMap StoredAccountState::GetPrefrenceSettings() {
  auto &d = UserDefaults::standard();
  if (!d.contains("Prefrence_Settings")) {
    const QVariantMap defaults{
        {"LogInfoKey", 1}, {"IncludeInfoKey", 0}, {"AutoCopyClipboardKey", 1}};
    d.setValue("Prefrence_Settings", defaults);
  }
  return d.dictionaryForKey("Prefrence_Settings");
}

void StoredAccountState::SetPrefrenceSettings(const QVariantMap &settings) {
  auto &d = UserDefaults::standard();
  d.remove("Prefrence_Settings");
  if (!settings.isEmpty())
    d.setValue("Prefrence_Settings", settings);
}

void StoredAccountState::getUserPromotData() {
  qInfo("Account data not requested: the hosted-service client (KorvelServiceProvider) is "
        "not installed in this build.");
}

void StoredAccountState::getFileList() {
  qInfo("File list not requested: the hosted-service client (KorvelServiceProvider) is not "
        "installed in this build.");
}
