// Session, account values, settings, app cache and stored password.
#include "service/KorvelServiceProvider.h"

#include "platform/Folders.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "platform/crypto/Aes256.h"
#include "service/Base64.h"
#include "service/QXExtensions.h"
#include "service/ServiceSettings.h"
#include "service/json/JSONService.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

using platform::UserDefaults;

UserDefaults &defaults() {
  return UserDefaults::standard();
}

std::optional<QString> optString(const QString &key) {
  if (!defaults().contains(key))
    return std::nullopt;
  const QVariant v = defaults().value(key);
  if (v.isNull())
    return std::nullopt;
  return v.toString();
}

void setOptString(const QString &key, const std::optional<QString> &value) {
  defaults().remove(key);
  if (value)
    defaults().setValue(key, *value);
}

const QString kPasswordKeyringKey = QStringLiteral("hosted-service-password");

} // namespace

KorvelServiceProvider *&KorvelServiceProvider::sharedSlot() {
  static KorvelServiceProvider *provider = nullptr;
  return provider;
}

KorvelServiceProvider *KorvelServiceProvider::sharedInstance() {
  KorvelServiceProvider *&provider = sharedSlot();
  if (!provider) {
    provider = new KorvelServiceProvider();
    provider->LoadStore();
    provider->followLocalService();
    // Remember me is on until the user turns it off (in memory only).
    if (provider->GetObjectFromAppCacheForKey("REMEMBER ME").isEmpty())
      provider->UpdateOrAddStringElementToAppCache_withKey("YES", "REMEMBER ME");
  }
  return provider;
}

KorvelServiceProvider::KorvelServiceProvider() {
  observeResults();
  InitilizeCacheData();
}

KorvelServiceProvider::~KorvelServiceProvider() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  for (JSONServiceBase *service : std::as_const(iServiceQueue)) {
    service->CancelConnection();
    delete service;
  }
}

// ------------------------------------------------------------ account values

std::optional<QString> KorvelServiceProvider::GetServerURL() const {
  return optString("DOMAIN");
}

void KorvelServiceProvider::SetServerURL(const std::optional<QString> &domain) {
  iServerURL.clear();
  if (domain) {
    iServerURL = *domain;
    iHashDictionary.insert("DOMAIN", *domain);
    defaults().setValue("DOMAIN", *domain);
  } else {
    defaults().setValue("DOMAIN", QString(""));
  }
  defaults().synchronize();
}

void KorvelServiceProvider::followLocalService() {
  const QString local = ServiceSettings::localServiceAuthority();
  if (local.isEmpty())
    return;
  // The saved domain and its copy in the app cache.
  const QString cached = GetObjectFromAppCacheForKey("DOMAIN");
  if (const auto saved = GetServerURL();
      saved && ServiceSettings::domainFollowingLocalService(*saved, local) != *saved)
    SetServerURL(local);
  if (ServiceSettings::domainFollowingLocalService(cached, local) != cached) {
    UpdateOrAddStringElementToAppCache_withKey(local, "DOMAIN");
    SaveStore();
  }
}

std::optional<QString> KorvelServiceProvider::GetZelcorSessionID() const {
  return optString("session_id");
}
void KorvelServiceProvider::SetZelcorSessionID(const std::optional<QString> &token) {
  setOptString("session_id", token);
}

QVariant KorvelServiceProvider::GetZelcorUserTesselID() const {
  return defaults().contains("zc_user_tessel_id") ? defaults().value("zc_user_tessel_id")
                                                  : QVariant();
}
void KorvelServiceProvider::SetZelcorUserTesselID(const QVariant &id) {
  defaults().remove("zc_user_tessel_id");
  if (id.isValid() && !id.isNull())
    defaults().setValue("zc_user_tessel_id", id);
}

std::optional<QString> KorvelServiceProvider::GetUserID() const {
  return optString("UserID");
}
void KorvelServiceProvider::SetUserID(const std::optional<QString> &email) {
  setOptString("UserID", email);
  if (email)
    iHashDictionary.insert("UserID", *email);
}

std::optional<QString> KorvelServiceProvider::GetUserName() const {
  return optString("name");
}
void KorvelServiceProvider::SetUserName(const std::optional<QString> &name) {
  setOptString("name", name);
}

std::optional<QString> KorvelServiceProvider::getUserPhoto() const {
  return optString("photo");
}
void KorvelServiceProvider::SetUserPhoto(const std::optional<QString> &photo) {
  setOptString("photo", photo);
}

bool KorvelServiceProvider::getFirstTimeLogin() const {
  return defaults().boolForKey("is_first_login");
}
void KorvelServiceProvider::SetFirstTimeLogin(bool first) {
  defaults().setValue("is_first_login", first);
}

bool KorvelServiceProvider::GetManualLogoutStatus() const {
  return defaults().contains("MANUAL_LOGOUT_STATUS") ? defaults().boolForKey("MANUAL_LOGOUT_STATUS")
                                                     : true;
}
void KorvelServiceProvider::SetManualLogoutStatus(bool manual) {
  defaults().setValue("MANUAL_LOGOUT_STATUS", manual);
}

std::optional<QString> KorvelServiceProvider::GetAuthenticationToken() const {
  return optString("auth_token");
}
void KorvelServiceProvider::SetAuthenticationToken(const std::optional<QString> &token) {
  setOptString("auth_token", token);
}
std::optional<QString> KorvelServiceProvider::GetUserEmail() const {
  return optString("email");
}
void KorvelServiceProvider::SetUserEmail(const std::optional<QString> &email) {
  setOptString("email", email);
}
void KorvelServiceProvider::SetIsChangePassword(bool change) {
  defaults().setValue("change_password", change);
}
std::optional<QString> KorvelServiceProvider::GetZelcorServerURL() const {
  return optString("zc_domain_url");
}
void KorvelServiceProvider::SetZelcorServerURL(const std::optional<QString> &url) {
  setOptString("zc_domain_url", url);
}
std::optional<QString> KorvelServiceProvider::GetZelcorUserID() const {
  return optString("zc_user_id");
}
void KorvelServiceProvider::SetZelcorUserID(const std::optional<QString> &id) {
  setOptString("zc_user_id", id);
}
std::optional<QString> KorvelServiceProvider::GetZelcorPassword() const {
  // Passwords never live in the defaults; a copy left by an older version is
  // dropped on sight.
  if (defaults().contains("zc_password"))
    defaults().remove("zc_password");
  return std::nullopt;
}
void KorvelServiceProvider::SetZelcorPassword(const std::optional<QString> &) {
  defaults().remove("zc_password");
}

QString KorvelServiceProvider::GetSessionCookie() {
  const auto token = GetZelcorSessionID();
  iSessionCookie = (token ? *token : QStringLiteral("(null)")) + QStringLiteral("; path=/");
  return iSessionCookie;
}

// ----------------------------------------------------------------- app cache

QString KorvelServiceProvider::GetObjectFromAppCacheForKey(const QString &key) const {
  return iHashDictionary.contains(key) ? iHashDictionary.value(key).toString() : QString("");
}

void KorvelServiceProvider::UpdateOrAddStringElementToAppCache_withKey(const QString &value,
                                                                       const QString &key) {
  iHashDictionary.remove(key);
  iHashDictionary.insert(key, value);
}

void KorvelServiceProvider::SaveStore() {
  defaults().setValue("_setting_dict", QVariantMap(iHashDictionary));
  defaults().synchronize();
}

void KorvelServiceProvider::LoadStore() {
  if (!defaults().contains("_setting_dict"))
    return;
  const QVariantMap stored = defaults().dictionaryForKey("_setting_dict");
  for (auto it = stored.cbegin(); it != stored.cend(); ++it)
    iHashDictionary.insert(it.key(), it.value());
}

void KorvelServiceProvider::RemoveStore() {
  iHashDictionary.clear();
  if (defaults().contains("_setting_dict")) {
    defaults().remove("_setting_dict");
    defaults().synchronize();
  }
}

// ---------------------------------------------------------- stored password

std::optional<QString> KorvelServiceProvider::GetStoredPassword() {
  if (iHashDictionary.contains("password")) {
    // An older version kept the password in the app cache: encrypted once
    // "base64_Password" was set, plain Base64 before. Move it to the keyring.
    const QString legacy = iHashDictionary.value("password").toString();
    std::optional<QString> plain;
    if (defaults().contains("base64_Password"))
      plain = platform::crypto::decryptStringFromBase64(legacy, ServiceSettings::passwordKey());
    else
      plain = Base64::decodeString(legacy);
    defaults().setValue("base64_Password", true);
    iHashDictionary.remove("password");
    SaveStore();
    if (plain && !plain->isEmpty())
      SetStoredPassword(*plain);
    return plain && !plain->isEmpty() ? plain : std::nullopt;
  }
  auto &keychain = platform::Keychain::shared();
  return keychain.read(ServiceSettings::keyringService(), kPasswordKeyringKey);
}

bool KorvelServiceProvider::SetStoredPassword(const std::optional<QString> &password) {
  if (iHashDictionary.contains("password")) {
    iHashDictionary.remove("password");
    SaveStore();
  }
  auto &keychain = platform::Keychain::shared();
  if (!password)
    return keychain.remove(ServiceSettings::keyringService(), kPasswordKeyringKey);
  return keychain.write(ServiceSettings::keyringService(), kPasswordKeyringKey, *password);
}

QString KorvelServiceProvider::EncryptPasswordForLogin(const QString &password) {
  return platform::crypto::encryptStringToBase64(password, ServiceSettings::passwordKey());
}

// --------------------------------------------------------- settings dictionary

QVariantMap KorvelServiceProvider::GetPrefrenceSettings() {
  if (defaults().contains("Prefrence_Settings"))
    return defaults().dictionaryForKey("Prefrence_Settings");
  const QVariantMap settings = SetDefaultPrefrenceSettings();
  defaults().setValue("Prefrence_Settings", settings);
  return settings;
}

void KorvelServiceProvider::SetPrefrenceSettings(const std::optional<QVariantMap> &settings) {
  defaults().remove("Prefrence_Settings");
  if (settings)
    defaults().setValue("Prefrence_Settings", *settings);
}

QVariantMap KorvelServiceProvider::SetDefaultPrefrenceSettings() {
  const QVariantMap settings{{"LogInfoKey", 1}, {"IncludeInfoKey", 0}, {"AutoCopyClipboardKey", 1}};
  SetPrefrenceSettings(settings);
  return settings;
}

void KorvelServiceProvider::AddMissingPrefrenceSettings() {
  QVariantMap settings = GetPrefrenceSettings();
  const QVariantMap defaultsMap{
      {"LogInfoKey", 1}, {"IncludeInfoKey", 0}, {"AutoCopyClipboardKey", 1}};
  bool changed = false;
  for (auto it = defaultsMap.cbegin(); it != defaultsMap.cend(); ++it)
    if (!settings.contains(it.key())) {
      settings.insert(it.key(), it.value());
      changed = true;
    }
  if (changed)
    SetPrefrenceSettings(settings);
}

// --------------------------------------------------------- device and folders

QString KorvelServiceProvider::GetMachineIdentifier() {
  QByteArray id;
  for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    QFile file(QString::fromLatin1(path));
    if (file.open(QIODevice::ReadOnly)) {
      id = file.readAll().trimmed();
      if (!id.isEmpty())
        break;
    }
  }
  if (id.isEmpty())
    id = "machine-id unavailable";
  // Salted with the application, so the raw machine id never leaves the host.
  const QByteArray digest =
      QCryptographicHash::hash("org.korvel.Korvel:" + id, QCryptographicHash::Sha256);
  return QString::fromLatin1(digest.toHex().left(12)).toUpper();
}

QString KorvelServiceProvider::GetDeviceUDID() {
  const auto stored = optString("DEVICE_UDID");
  if (stored && *stored != QLatin1String("(null)"))
    return *stored;
  const QString id = GetMachineIdentifier();
  SetDeviceUDID(id);
  return id;
}

void KorvelServiceProvider::SetDeviceUDID(const std::optional<QString> &udid) {
  if (!udid)
    return;
  defaults().remove("DEVICE_UDID");
  defaults().setValue("DEVICE_UDID", *udid);
}

QString KorvelServiceProvider::GetDefaultDownloadPath() {
  const QString path = platform::Folders::downloads();
  QDir().mkpath(path);
  return path;
}

void KorvelServiceProvider::registerNotification_withSelector(
    const QString &name, std::function<void(const platform::Notification &)> fn) {
  QXExtensions::registerNotification_withSelector(this, name, std::move(fn));
}

QVariant KorvelServiceProvider::valueFromQXNotification(const platform::Notification &n) {
  return QXExtensions::valueFromQXNotification(n);
}
