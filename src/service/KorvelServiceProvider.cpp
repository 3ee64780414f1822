// Session, account values, settings, app cache and stored password.
#include "service/KorvelServiceProvider.h"

#include "platform/Folders.h"
#include "platform/Keychain.h"
#include "platform/Settings.h"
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

// Keeps "never stored" apart from "stored but empty": the first answers nullopt, the second an
// empty string.
std::optional<QString> optString(const settings::Key<QString> &key) {
  if (!key.isStored())
    return std::nullopt;
  const QVariant v = defaults().value(key.key());
  if (v.isNull())
    return std::nullopt;
  return v.toString();
}

// The key is removed first, so nullopt leaves it absent and optString answers nullopt again.
void setOptString(const settings::Key<QString> &key, const std::optional<QString> &value) {
  key.remove();
  if (value)
    key.set(*value);
}

// Reading, writing and removing the password share this entry name; after a change, passwords
// saved under the old name are no longer found.
const QString kPasswordKeyringKey = QStringLiteral("hosted-service-password");

} // namespace

// Returns the pointer by reference so that callers can replace it, as sharedInstance() does when
// it fills the empty slot.
KorvelServiceProvider *&KorvelServiceProvider::sharedSlot() {
  static KorvelServiceProvider *provider = nullptr;
  return provider;
}

KorvelServiceProvider *KorvelServiceProvider::sharedInstance() {
  KorvelServiceProvider *&provider = sharedSlot();
  // The slot is filled before the set-up steps, so a call made from within them gets this same
  // object. LoadStore() has to come before followLocalService(): loading afterwards would put the
  // old cached domain back over the corrected one.
  if (!provider) {
    provider = new KorvelServiceProvider();
    provider->LoadStore();
    provider->followLocalService();
    // Remember me is on until the user turns it off (in memory only).
    if (provider->GetObjectFromAppCacheForKey(settings::cachedRememberMe.key()).isEmpty())
      provider->UpdateOrAddStringElementToAppCache_withKey("YES", settings::cachedRememberMe.key());
  }
  return provider;
}

KorvelServiceProvider::KorvelServiceProvider() {
  observeResults();
  InitilizeCacheData();
}

KorvelServiceProvider::~KorvelServiceProvider() {
  // Observers go first so that no notification reaches an object being torn down. The provider
  // owns the services still queued, and cancels each connection before deleting its service.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  for (JSONServiceBase *service : std::as_const(iServiceQueue)) {
    service->CancelConnection();
    delete service;
  }
}

// ------------------------------------------------------------ account values

std::optional<QString> KorvelServiceProvider::GetServerURL() const {
  return optString(settings::domain);
}

// The domain has three copies: the member, the app cache entry and the user default. Nullopt
// empties the member and stores an empty string, so GetServerURL() then answers "" and not
// nullopt; the cache entry is left alone. The cache copy is written out only by SaveStore().
void KorvelServiceProvider::SetServerURL(const std::optional<QString> &domain) {
  iServerURL.clear();
  if (domain) {
    iServerURL = *domain;
    iHashDictionary.insert(settings::cachedDomain.key(), *domain);
    settings::domain.set(*domain);
  } else {
    settings::domain.set(QString(""));
  }
  defaults().synchronize();
}

void KorvelServiceProvider::followLocalService() {
  const QString local = ServiceSettings::localServiceAuthority();
  if (local.isEmpty())
    return;
  // The saved domain and its copy in the app cache.
  const QString cached = GetObjectFromAppCacheForKey(settings::cachedDomain.key());
  // The helper's answer serves only as a test: a result that differs from the saved domain means
  // it has to move, and the local authority itself is then stored.
  if (const auto saved = GetServerURL();
      saved && ServiceSettings::domainFollowingLocalService(*saved, local) != *saved)
    SetServerURL(local);
  // The cached domain was read before SetServerURL() could replace the entry, so an outdated one
  // still shows here and the corrected cache gets saved. Read after that call, it would already be
  // the new domain and the save could be skipped.
  if (ServiceSettings::domainFollowingLocalService(cached, local) != cached) {
    UpdateOrAddStringElementToAppCache_withKey(local, settings::cachedDomain.key());
    SaveStore();
  }
}

std::optional<QString> KorvelServiceProvider::GetZelcorSessionID() const {
  return optString(settings::sessionId);
}
void KorvelServiceProvider::SetZelcorSessionID(const std::optional<QString> &token) {
  setOptString(settings::sessionId, token);
}

QVariant KorvelServiceProvider::GetZelcorUserTesselID() const {
  return settings::userTesselId.get();
}
// An invalid or null id only clears the setting, since the old value is removed before the check.
void KorvelServiceProvider::SetZelcorUserTesselID(const QVariant &id) {
  settings::userTesselId.remove();
  if (id.isValid() && !id.isNull())
    settings::userTesselId.set(id);
}

std::optional<QString> KorvelServiceProvider::GetUserID() const {
  return optString(settings::userId);
}
// Nullopt removes the stored id but leaves the copy in the app cache. A new id reaches that cache
// in memory and is kept between launches only after SaveStore().
void KorvelServiceProvider::SetUserID(const std::optional<QString> &email) {
  setOptString(settings::userId, email);
  if (email)
    iHashDictionary.insert(settings::cachedUserId.key(), *email);
}

std::optional<QString> KorvelServiceProvider::GetUserName() const {
  return optString(settings::userName);
}
void KorvelServiceProvider::SetUserName(const std::optional<QString> &name) {
  setOptString(settings::userName, name);
}

std::optional<QString> KorvelServiceProvider::getUserPhoto() const {
  return optString(settings::userPhoto);
}
void KorvelServiceProvider::SetUserPhoto(const std::optional<QString> &photo) {
  setOptString(settings::userPhoto, photo);
}

bool KorvelServiceProvider::getFirstTimeLogin() const {
  return settings::isFirstLogin.get();
}
void KorvelServiceProvider::SetFirstTimeLogin(bool first) {
  settings::isFirstLogin.set(first);
}

bool KorvelServiceProvider::GetManualLogoutStatus() const {
  return settings::manualLogoutStatus.get();
}
void KorvelServiceProvider::SetManualLogoutStatus(bool manual) {
  settings::manualLogoutStatus.set(manual);
}

std::optional<QString> KorvelServiceProvider::GetAuthenticationToken() const {
  return optString(settings::authToken);
}
void KorvelServiceProvider::SetAuthenticationToken(const std::optional<QString> &token) {
  setOptString(settings::authToken, token);
}
std::optional<QString> KorvelServiceProvider::GetUserEmail() const {
  return optString(settings::userEmail);
}
void KorvelServiceProvider::SetUserEmail(const std::optional<QString> &email) {
  setOptString(settings::userEmail, email);
}
void KorvelServiceProvider::SetIsChangePassword(bool change) {
  settings::changePassword.set(change);
}
std::optional<QString> KorvelServiceProvider::GetZelcorServerURL() const {
  return optString(settings::serverUrl);
}
void KorvelServiceProvider::SetZelcorServerURL(const std::optional<QString> &url) {
  setOptString(settings::serverUrl, url);
}
std::optional<QString> KorvelServiceProvider::GetZelcorUserID() const {
  return optString(settings::zelcorUserId);
}
void KorvelServiceProvider::SetZelcorUserID(const std::optional<QString> &id) {
  setOptString(settings::zelcorUserId, id);
}
std::optional<QString> KorvelServiceProvider::GetZelcorPassword() const {
  // Passwords never live in the defaults; a copy left by an older version is
  // dropped on sight.
  if (settings::zelcorPassword.isStored())
    settings::zelcorPassword.remove();
  return std::nullopt;
}
// The argument is ignored; the call only erases what the slot may hold.
void KorvelServiceProvider::SetZelcorPassword(const std::optional<QString> &) {
  settings::zelcorPassword.remove();
}

// Rebuilt on each call, so a changed session id shows at once: the id "abc" gives "abc; path=/".
// Without a session the text is "(null); path=/", so the result is never empty and can't be used
// to test for a session.
QString KorvelServiceProvider::GetSessionCookie() {
  const auto token = GetZelcorSessionID();
  iSessionCookie = (token ? *token : QStringLiteral("(null)")) + QStringLiteral("; path=/");
  return iSessionCookie;
}

// ----------------------------------------------------------------- app cache

QString KorvelServiceProvider::GetObjectFromAppCacheForKey(const QString &key) const {
  // A missing key and an empty value look the same to the caller. sharedInstance() relies on this
  // when it fills in the remember-me default.
  return iHashDictionary.contains(key) ? iHashDictionary.value(key).toString() : QString("");
}

// Changes memory only; the entry outlives the run once SaveStore() has written the cache.
void KorvelServiceProvider::UpdateOrAddStringElementToAppCache_withKey(const QString &value,
                                                                       const QString &key) {
  iHashDictionary.remove(key);
  iHashDictionary.insert(key, value);
}

// The whole dictionary is stored as one value, replacing the previous one, so entries missing from
// memory are missing from the store as well.
void KorvelServiceProvider::SaveStore() {
  settings::appCache.set(QVariantMap(iHashDictionary));
  defaults().synchronize();
}

// Merges into what is in memory: a stored entry wins over one with the same key, and other entries
// stay.
void KorvelServiceProvider::LoadStore() {
  if (!settings::appCache.isStored())
    return;
  const QVariantMap stored = settings::appCache.get();
  for (auto it = stored.cbegin(); it != stored.cend(); ++it)
    iHashDictionary.insert(it.key(), it.value());
}

// Memory is cleared along with the stored copy; otherwise the next SaveStore() would write the old
// entries back.
void KorvelServiceProvider::RemoveStore() {
  iHashDictionary.clear();
  if (settings::appCache.isStored()) {
    settings::appCache.remove();
    defaults().synchronize();
  }
}

// ---------------------------------------------------------- stored password

std::optional<QString> KorvelServiceProvider::GetStoredPassword() {
  // A copy in the app cache takes precedence over the keyring, and this branch runs once, because
  // it removes the entry it found.
  if (iHashDictionary.contains(settings::cachedPassword.key())) {
    // An older version kept the password in the app cache: encrypted once
    // "base64_Password" was set, plain Base64 before. Move it to the keyring.
    const QString legacy = iHashDictionary.value(settings::cachedPassword.key()).toString();
    std::optional<QString> plain;
    // This flag tells the two old formats apart, so it must be read before it is set below; set
    // earlier, it would send plain Base64 text to the decryption.
    if (settings::base64Password.isStored())
      plain = platform::crypto::decryptStringFromBase64(legacy, ServiceSettings::passwordKey());
    else
      plain = Base64::decodeString(legacy);
    settings::base64Password.set(true);
    // The entry goes even when it could not be decoded. This call then answers nullopt, and the
    // next one reads the keyring.
    iHashDictionary.remove(settings::cachedPassword.key());
    SaveStore();
    if (plain && !plain->isEmpty())
      SetStoredPassword(*plain);
    return plain && !plain->isEmpty() ? plain : std::nullopt;
  }
  auto &keychain = platform::Keychain::shared();
  return keychain.read(ServiceSettings::keyringService(), kPasswordKeyringKey);
}

bool KorvelServiceProvider::SetStoredPassword(const std::optional<QString> &password) {
  // A leftover cache copy has to go first, or the next GetStoredPassword() would prefer it and
  // write the old password over the new one. The same holds for a removal, which it would undo.
  if (iHashDictionary.contains(settings::cachedPassword.key())) {
    iHashDictionary.remove(settings::cachedPassword.key());
    SaveStore();
  }
  auto &keychain = platform::Keychain::shared();
  if (!password)
    return keychain.remove(ServiceSettings::keyringService(), kPasswordKeyringKey);
  return keychain.write(ServiceSettings::keyringService(), kPasswordKeyringKey, *password);
}

// Uses the same key as the decryption of old cache entries in GetStoredPassword(), so changing
// that key also makes those entries unreadable.
QString KorvelServiceProvider::EncryptPasswordForLogin(const QString &password) {
  return platform::crypto::encryptStringToBase64(password, ServiceSettings::passwordKey());
}

// --------------------------------------------------------- settings dictionary

QVariantMap KorvelServiceProvider::GetPrefrenceSettings() {
  return settings::preferences();
}

void KorvelServiceProvider::SetPrefrenceSettings(const std::optional<QVariantMap> &values) {
  settings::storePreferences(values);
}

QVariantMap KorvelServiceProvider::SetDefaultPrefrenceSettings() {
  // This local map hides the file's defaults() function for the rest of the method. The map is
  // both stored and returned, so the caller need not read the settings back.
  const QVariantMap defaults = settings::preferenceDefaults();
  settings::storePreferences(defaults);
  return defaults;
}

// --------------------------------------------------------- device and folders

QString KorvelServiceProvider::GetMachineIdentifier() {
  QByteArray id;
  // The first file with content wins; a missing, unreadable or blank one moves the search on.
  // Trimming keeps a trailing newline from changing the hash.
  for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    QFile file(QString::fromLatin1(path));
    if (file.open(QIODevice::ReadOnly)) {
      id = file.readAll().trimmed();
      if (!id.isEmpty())
        break;
    }
  }
  // The fixed text keeps the result well formed when neither file gives an id, but the identifier
  // is then the same on every such host.
  if (id.isEmpty())
    id = "machine-id unavailable";
  // Salted with the application, so the raw machine id never leaves the host.
  const QByteArray digest =
      QCryptographicHash::hash("org.korvel.Korvel:" + id, QCryptographicHash::Sha256);
  // Keeps the first 12 of the digest's 64 hex digits, which is 48 bits.
  return QString::fromLatin1(digest.toHex().left(12)).toUpper();
}

// A stored id wins over a computed one, so the device keeps its id even if the machine id changes
// later. The literal text "(null)" counts as nothing stored and is replaced.
QString KorvelServiceProvider::GetDeviceUDID() {
  const auto stored = optString(settings::deviceUdid);
  if (stored && *stored != QLatin1String("(null)"))
    return *stored;
  const QString id = GetMachineIdentifier();
  SetDeviceUDID(id);
  return id;
}

// Nullopt is ignored here, whereas the setters built on setOptString remove the value for it.
void KorvelServiceProvider::SetDeviceUDID(const std::optional<QString> &udid) {
  if (!udid)
    return;
  settings::deviceUdid.remove();
  settings::deviceUdid.set(*udid);
}

QString KorvelServiceProvider::GetDefaultDownloadPath() {
  const QString path = platform::Folders::downloads();
  // Creates missing parent folders too and does nothing to a folder that exists; the path is
  // returned either way.
  QDir().mkpath(path);
  return path;
}

// Registers with the provider as receiver, so the destructor's removeObserver(this) drops these
// handlers as well.
void KorvelServiceProvider::registerNotification_withSelector(
    const QString &name, std::function<void(const platform::Notification &)> fn) {
  QXExtensions::registerNotification_withSelector(this, name, std::move(fn));
}

QVariant KorvelServiceProvider::valueFromQXNotification(const platform::Notification &n) {
  return QXExtensions::valueFromQXNotification(n);
}
