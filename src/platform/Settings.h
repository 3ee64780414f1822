#pragma once

#include "platform/UserDefaults.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// Every key of the user's preference store, declared once: its stored name
// (spelled exactly as it has always been stored, misspellings included), the
// type of its value and what an absent key reads as. Code reaches a setting
// only through these, never by a literal name:
//
//   if (settings::forceUpdate.get()) ...
//   settings::forceUpdate.set(false);
//
// A registered default (UserDefaults::registerDefaults, for values that
// depend on the environment) answers before the declared one. Each accessor
// takes the store as an optional last argument; the standard one otherwise.
namespace settings {

template <typename T> struct Key {
  const char *name; // the stored key
  T fallback{};     // what an absent key reads as

  QString key() const { return QString::fromLatin1(name); }

  // Written, not just registered.
  bool isStored(platform::UserDefaults &d = platform::UserDefaults::standard()) const {
    return d.contains(key());
  }
  T get(platform::UserDefaults &d = platform::UserDefaults::standard()) const;
  void set(const T &value, platform::UserDefaults &d = platform::UserDefaults::standard()) const {
    d.setValue(key(), QVariant::fromValue(value));
  }
  void remove(platform::UserDefaults &d = platform::UserDefaults::standard()) const {
    d.remove(key());
  }
};

namespace detail {
inline QString read(platform::UserDefaults &d, const QString &k, const QString &) {
  return d.stringForKey(k);
}
inline bool read(platform::UserDefaults &d, const QString &k, bool) {
  return d.boolForKey(k);
}
inline qint64 read(platform::UserDefaults &d, const QString &k, qint64) {
  return d.integerForKey(k);
}
inline double read(platform::UserDefaults &d, const QString &k, double) {
  return d.doubleForKey(k);
}
inline QVariantMap read(platform::UserDefaults &d, const QString &k, const QVariantMap &) {
  return d.dictionaryForKey(k);
}
inline QVariantList read(platform::UserDefaults &d, const QString &k, const QVariantList &) {
  return d.arrayForKey(k);
}
// The text items of a stored list; anything else stored reads as empty.
inline QStringList read(platform::UserDefaults &d, const QString &k, const QStringList &) {
  const QVariant v = d.value(k);
  QStringList out;
  if (v.typeId() != QMetaType::QStringList && v.typeId() != QMetaType::QVariantList)
    return out;
  for (const QVariant &item : v.toList())
    if (item.typeId() == QMetaType::QString)
      out.append(item.toString());
  return out;
}
// A stored value that is not a colour reads as the fallback.
inline QColor read(platform::UserDefaults &d, const QString &k, const QColor &fallback) {
  const QColor c = d.colorForKey(k);
  return c.isValid() ? c : fallback;
}
// Values whose stored form varies (a text or a number, as the server gave it).
inline QVariant read(platform::UserDefaults &d, const QString &k, const QVariant &) {
  return d.value(k);
}
} // namespace detail

template <typename T> T Key<T>::get(platform::UserDefaults &d) const {
  const QString k = key();
  if (!d.value(k).isValid())
    return fallback;
  return detail::read(d, k, fallback);
}

// ---- Launch ----
inline const Key<QString> isFirstTime{"isFirstTime"};         // "NO" once the splash has been shown
inline const Key<QString> whatsNewVersion{"WhatsNewVersion"}; // version whose What's New was shown
inline const Key<QString> ownServiceDomain{"OwnServiceDomain"}; // empty: "korvel.app"

// ---- Updates ----
inline const Key<double> lastUpdatedTimestamp{"LastUpdatedTimestamp"}; // seconds since 1970
inline const Key<QString> appVersion{"app_version"}; // newest version the service knows
inline const Key<bool> forceUpdate{"force_update"};  // a forced update is pending
inline const Key<QString> updateUrl{"UPDATE_URL"};   // installer of the pending forced update

// ---- Hotkey store (a HotKeyDictionary as a map) ----
inline const Key<QVariantMap> hotKeysStored{"k_HOT_KEYS_STORED"};
inline const Key<QVariantMap> defaultHotKeysStored{"k_DEFAULT_HOT_KEYS_STORED"};
inline const Key<bool> disableHotKeys{"k_DISABLE_HOT_KEYS"};

// ---- Hosted-service account ----
inline const Key<QString> domain{"DOMAIN"};
inline const Key<QString> sessionId{"session_id"};
inline const Key<QVariant> userTesselId{"zc_user_tessel_id"}; // text or number
inline const Key<QString> userId{"UserID"};
inline const Key<QString> userName{"name"};
inline const Key<QString> userPhoto{"photo"};
inline const Key<bool> isFirstLogin{"is_first_login"};
inline const Key<bool> manualLogoutStatus{"MANUAL_LOGOUT_STATUS", true};
inline const Key<QString> deviceUdid{"DEVICE_UDID"};
inline const Key<QVariantMap> appCache{"_setting_dict"}; // the remembered sign-in form
inline const Key<QString> authToken{"auth_token"};
inline const Key<QString> userEmail{"email"};
inline const Key<bool> changePassword{"change_password"};
inline const Key<QString> serverUrl{"zc_domain_url"};
inline const Key<QString> zelcorUserId{"zc_user_id"};
inline const Key<QString> zelcorPassword{"zc_password"};  // never kept: removed when met
inline const Key<bool> base64Password{"base64_Password"}; // the password has left the app cache
inline const Key<QString> signupEmail{"SIGNUP_EMAIL"}; // the log-in window's fill-in after sign-up

// Entries of the app cache (a dictionary of texts under appCache).
struct CacheEntry {
  const char *name;
  QString key() const { return QString::fromLatin1(name); }
};
inline constexpr CacheEntry cachedDomain{"DOMAIN"};
inline constexpr CacheEntry cachedUserId{"UserID"};
inline constexpr CacheEntry cachedPassword{"password"};      // only met in an older install's cache
inline constexpr CacheEntry cachedRememberMe{"REMEMBER ME"}; // "YES" or "NO"

// ---- The settings dictionary and its entries ----
inline const Key<QVariantMap> preferenceSettings{"Prefrence_Settings"};

// A switch of the settings dictionary, stored as an integer number (0 or 1).
// The rule for reading one is here and nowhere else: with no dictionary
// stored, the entry's default answers; a stored dictionary without the entry,
// or with 0 under it, reads as off.
struct Entry {
  const char *name;
  int fallback;
  QString key() const { return QString::fromLatin1(name); }

  bool get(platform::UserDefaults &d = platform::UserDefaults::standard()) const;
  // Stores a copy of the dictionary (the defaults when none is stored) with
  // this entry at 1 or 0; the stored dictionary is never changed in place.
  void set(bool on, platform::UserDefaults &d = platform::UserDefaults::standard()) const;
  // The stored dictionary holds the entry, whatever its value.
  bool isStored(platform::UserDefaults &d = platform::UserDefaults::standard()) const;
};
inline constexpr Entry logInfo{"LogInfoKey", 1};                     // information lines logged
inline constexpr Entry includeInfo{"IncludeInfoKey", 0};             // image-info strip on captures
inline constexpr Entry autoCopyClipboard{"AutoCopyClipboardKey", 1}; // captures copied
inline constexpr Entry preferenceEntries[] = {logInfo, includeInfo, autoCopyClipboard};

// The settings dictionary of a first start: every entry at its default.
inline QVariantMap preferenceDefaults() {
  QVariantMap map;
  for (const Entry &e : preferenceEntries)
    map.insert(e.key(), e.fallback);
  return map;
}

// The stored settings dictionary; when none is stored, the defaults are
// stored first and returned.
inline QVariantMap preferences(platform::UserDefaults &d = platform::UserDefaults::standard()) {
  if (!preferenceSettings.isStored(d))
    preferenceSettings.set(preferenceDefaults(), d);
  return preferenceSettings.get(d);
}

// Replaces the stored settings dictionary; none leaves it absent, so the next
// read answers (and stores) the defaults.
inline void storePreferences(const std::optional<QVariantMap> &values,
                             platform::UserDefaults &d = platform::UserDefaults::standard()) {
  preferenceSettings.remove(d);
  if (values)
    preferenceSettings.set(*values, d);
}

inline bool Entry::get(platform::UserDefaults &d) const {
  if (!preferenceSettings.isStored(d))
    return fallback != 0;
  return preferenceSettings.get(d).value(key()).toLongLong() != 0;
}

inline void Entry::set(bool on, platform::UserDefaults &d) const {
  QVariantMap values = preferences(d);
  values.insert(key(), on ? 1 : 0);
  storePreferences(values, d);
}

inline bool Entry::isStored(platform::UserDefaults &d) const {
  return preferenceSettings.isStored(d) && preferenceSettings.get(d).contains(key());
}

// ---- Editor ----
inline const Key<QColor> fillColor{"FillColor", QColor(Qt::white)};
inline const Key<QColor> strokeColor{"StrokeColor", QColor(Qt::red)};
inline const Key<QColor> fontColor{"FontColor", QColor::fromRgbF(1, 0, 0, 1)};
inline const Key<QColor> canvasBackgroundColor{"CanvasBGColor",
                                               QColor(170, 170, 170)}; // light grey
inline const Key<double> pixelateValue{"PixelateValue", 10.0};
inline const Key<bool> maintainAspectRatio{"MaintainAspectRatioCheck", true};
// The GIF/MP4 maker's output sizes: maps of "width" and "height" texts.
inline const Key<QVariantList> canvasSizes{"k_CANVAS_SIZE_ARRAY"};

// ---- Gallery and sharing ----
inline const Key<QStringList> tagsStored{"k_TAGS_STORED"}; // tags the server has saved
inline const Key<QString> youtubeUploadPrivacy{"k_YOUTUBE_UPLOAD_PRIVACY"};
inline const Key<bool> dontAskYoutubeUpload{"k_DONT_ASK_YOUTUBE_UPLOAD"};
inline const Key<QString> productSiteLink{"ProductSiteLink", QStringLiteral("https://korvel.app")};
// Where the product-site link was kept before; moved to ProductSiteLink when met.
inline const Key<QString> earlierProductSiteUrl{"YoutubeProductSiteURL"};

// ---- Transport ----
// An extra CA file (PEM) trusted in addition to the system store.
inline const Key<QString> serviceExtraCaFile{"ServiceExtraCAFile"};

// ---- Hosted-service client (hosts follow KORVEL_SERVICE_BASE_URL when set) ----
inline const Key<QString> serviceProductApiHost{"ServiceProductAPIHost",
                                                QStringLiteral("api.zelcor.com")};
inline const Key<QString> serviceMakerHubHost{"ServiceMakerHubHost",
                                              QStringLiteral("hub.zelcor.com")};
inline const Key<QString> serviceTenantDomain{"ServiceTenantDomain", QStringLiteral("zelcor.com")};
inline const Key<QString> serviceProductWebDomain{"ServiceProductWebDomain",
                                                  QStringLiteral("zelcor.com")};
// "korvel-mac:BrRelay26" (20 bytes), as the service issued it.
inline const Key<QString> serviceBasicCredential{"ServiceBasicCredential",
                                                 QStringLiteral("a29ydmVsLW1hYzpCclJlbGF5MjY=")};
inline const Key<QString> serviceLoginApiKey{"ServiceLoginApiKey", QStringLiteral("BrightRelay")};
inline const Key<QString> serviceSignUpApiKey{"ServiceSignUpApiKey", QStringLiteral("Korvel")};
inline const Key<QString> servicePasswordKey{"ServicePasswordKey",
                                             QStringLiteral("6f1c2a9e4b7d30858e2f61c9a4d07b3e")};
inline const Key<QString> serviceSupportEmail{"ServiceSupportEmail",
                                              QStringLiteral("support@zelcor.com")};
inline const Key<QString> serviceSandboxContainerId{"ServiceSandboxContainerId",
                                                    QStringLiteral("org.korvel.Korvel")};
inline const Key<qint64> serviceRequestTimeoutSeconds{"ServiceRequestTimeoutSeconds", 300};
inline const Key<qint64> serviceUploadTimeoutSeconds{"ServiceUploadTimeoutSeconds", 900};
inline const Key<QString> termsOfServiceUrl{
    "TermsOfServiceURL", QStringLiteral("https://www.zelcor.com/terms-of-service")};
inline const Key<QString> privacyPolicyUrl{"PrivacyPolicyURL",
                                           QStringLiteral("https://www.zelcor.com/privacy-policy")};

// ---- Problem report, updates, About (report account: from the environment) ----
inline const Key<QString> reportDestinationHost{"ReportDestinationHost"}; // default: hub host
inline const Key<QString> reportDestinationTeam{"ReportDestinationTeam"};
inline const Key<QString> reportDestinationUser{"ReportDestinationUser"};
inline const Key<QString> reportDestinationUserId{"ReportDestinationUserID"};
inline const Key<QString> reportDestinationPassword{"ReportDestinationPassword"};
inline const Key<QString> updateHost{"UpdateHost"}; // default: the product API host
inline const Key<QString> updatePublicKey{
    "UpdatePublicKey", QStringLiteral("h4KBcQMW/WPU+NM57od62ILbTyzUhim6rGvuCESTFHc=")};
inline const Key<QString> aboutMakerLine{"AboutMakerLine",
                                         QStringLiteral("\u00a9 Zelcor. All rights reserved.")};

// ---- Video site (addresses follow KORVEL_VIDEOSITE_BASE_URL when set) ----
inline const Key<QString> youtubeAuthorizationUrl{
    "YoutubeAuthorizationURL", QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")};
inline const Key<QString> youtubeTokenUrl{"YoutubeTokenURL",
                                          QStringLiteral("https://oauth2.googleapis.com/token")};
inline const Key<QString> youtubeApiBaseUrl{
    "YoutubeApiBaseURL", QStringLiteral("https://www.googleapis.com/youtube/v3")};
inline const Key<QString> youtubeUploadBaseUrl{
    "YoutubeUploadBaseURL", QStringLiteral("https://www.googleapis.com/upload/youtube/v3")};
inline const Key<QString> youtubeWatchPageUrl{"YoutubeWatchPageURL",
                                              QStringLiteral("https://www.youtube.com/watch")};
// The program's registration with the video site.
inline const Key<QString> youtubeClientId{"YoutubeClientID"};
inline const Key<QString> youtubeClientSecret{"YoutubeClientSecret"};
inline const Key<qint64> youtubeSignInTimeoutSeconds{"YoutubeSignInTimeoutSeconds", 300};
inline const Key<qint64> youtubeUploadChunkBytes{"YoutubeUploadChunkBytes", 8 * 1024 * 1024};

} // namespace settings
