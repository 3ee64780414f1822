#include "sharing/videosite/VideoSiteSettings.h"

#include "platform/UserDefaults.h"
#include "sharing/link/LinkRules.h"

#include <QStringList>

#include <mutex>

namespace VideoSiteSettings {
namespace {

using platform::UserDefaults;

constexpr qint64 kChunkUnit = 256 * 1024;

// The stand-in's base URL when KORVEL_VIDEOSITE_BASE_URL names one.
QString standinBase() {
  const QUrl url(qEnvironmentVariable("KORVEL_VIDEOSITE_BASE_URL"));
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
    return {};
  return url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                      QUrl::StripTrailingSlash);
}

QString str(const char *key) {
  registerDefaults();
  return UserDefaults::standard().stringForKey(QString::fromLatin1(key));
}

QUrl url(const char *key) {
  return QUrl(str(key), QUrl::StrictMode);
}

} // namespace

void registerDefaults() {
  static std::once_flag once;
  std::call_once(once, [] {
    const QString local = standinBase();
    const auto at = [&](const char *real, const char *path) {
      return local.isEmpty() ? QString::fromLatin1(real) : local + QLatin1String(path);
    };
    UserDefaults::standard().registerDefaults({
        {"YoutubeAuthorizationURL",
         at("https://accounts.google.com/o/oauth2/v2/auth", "/o/oauth2/v2/auth")},
        {"YoutubeTokenURL", at("https://oauth2.googleapis.com/token", "/token")},
        {"YoutubeApiBaseURL", at("https://www.googleapis.com/youtube/v3", "/youtube/v3")},
        {"YoutubeUploadBaseURL",
         at("https://www.googleapis.com/upload/youtube/v3", "/upload/youtube/v3")},
        {"YoutubeWatchPageURL", at("https://www.youtube.com/watch", "/watch")},
        // The program's registration with the video site; the stand-in
        // accepts its own pair.
        {"YoutubeClientID", local.isEmpty() ? QString() : QStringLiteral("korvel-standin-client")},
        {"YoutubeClientSecret",
         local.isEmpty() ? QString() : QStringLiteral("korvel-standin-secret")},
        {"YoutubeSignInTimeoutSeconds", 300},
        {"YoutubeUploadChunkBytes", 8 * 1024 * 1024},
    });
  });
}

QUrl authorizationUrl() {
  return url("YoutubeAuthorizationURL");
}
QUrl tokenUrl() {
  return url("YoutubeTokenURL");
}
QUrl apiBaseUrl() {
  return url("YoutubeApiBaseURL");
}
QUrl uploadBaseUrl() {
  return url("YoutubeUploadBaseURL");
}
QUrl watchPageUrl() {
  return url("YoutubeWatchPageURL");
}
QString clientId() {
  return str("YoutubeClientID");
}
QString clientSecret() {
  return str("YoutubeClientSecret");
}
QUrl productSiteUrl() {
  return QUrl(LinkRules::productSiteLink());
}

int signInTimeoutSeconds() {
  registerDefaults();
  const qint64 s = UserDefaults::standard().integerForKey("YoutubeSignInTimeoutSeconds");
  return s > 0 ? int(std::min<qint64>(s, 3600)) : 300;
}

qint64 uploadChunkBytes() {
  registerDefaults();
  const qint64 n = UserDefaults::standard().integerForKey("YoutubeUploadChunkBytes");
  // The site takes chunks in whole multiples of 256 KiB.
  return std::max<qint64>(1, (n + kChunkUnit - 1) / kChunkUnit) * kChunkUnit;
}

QStringList scopes() {
  return {QStringLiteral("https://www.googleapis.com/auth/youtube"),
          QStringLiteral("https://www.googleapis.com/auth/youtube.upload"), QStringLiteral("email"),
          QStringLiteral("profile")};
}

} // namespace VideoSiteSettings
