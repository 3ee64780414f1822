/*
 * Reads the client's addresses, credentials and limits from the program's settings and brings the
 * numbers into a usable range. Getters backed by a stored key go through registerDefaults() first,
 * so that an address given in the environment has replaced the built-in defaults before the first
 * value is read. That address is looked at once per process; changing the variable later has no
 * effect.
 */
#include "sharing/videosite/VideoSiteSettings.h"

#include "platform/Settings.h"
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
  // Path, query and fragment are dropped, because the paths appended later start at the root.
  // Anything but an https URL with a host counts as not set.
  const QUrl url(qEnvironmentVariable("KORVEL_VIDEOSITE_BASE_URL"));
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
    return {};
  return url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                      QUrl::StripTrailingSlash);
}

QString str(const settings::Key<QString> &key) {
  registerDefaults();
  return key.get();
}

// Strict parsing leaves a malformed address invalid instead of repairing it, and
// postTokenRequest() then refuses to send.
QUrl url(const settings::Key<QString> &key) {
  return QUrl(str(key), QUrl::StrictMode);
}

} // namespace

void registerDefaults() {
  static std::once_flag once;
  std::call_once(once, [] {
    const QString local = standinBase();
    if (local.isEmpty())
      return;
    // The stand-in serves every address under its own base, and accepts
    // its own registration pair.
    const auto at = [&](const char *path) { return local + QLatin1String(path); };
    UserDefaults::standard().registerDefaults({
        {settings::youtubeAuthorizationUrl.key(), at("/o/oauth2/v2/auth")},
        {settings::youtubeTokenUrl.key(), at("/token")},
        {settings::youtubeApiBaseUrl.key(), at("/youtube/v3")},
        {settings::youtubeUploadBaseUrl.key(), at("/upload/youtube/v3")},
        {settings::youtubeWatchPageUrl.key(), at("/watch")},
        {settings::youtubeClientId.key(), QStringLiteral("korvel-standin-client")},
        {settings::youtubeClientSecret.key(), QStringLiteral("korvel-standin-secret")},
    });
  });
}

QUrl authorizationUrl() {
  return url(settings::youtubeAuthorizationUrl);
}
QUrl tokenUrl() {
  return url(settings::youtubeTokenUrl);
}
QUrl apiBaseUrl() {
  return url(settings::youtubeApiBaseUrl);
}
QUrl uploadBaseUrl() {
  return url(settings::youtubeUploadBaseUrl);
}
QUrl watchPageUrl() {
  return url(settings::youtubeWatchPageUrl);
}
QString clientId() {
  return str(settings::youtubeClientId);
}
QString clientSecret() {
  return str(settings::youtubeClientSecret);
}
QUrl productSiteUrl() {
  return QUrl(LinkRules::productSiteLink());
}

int signInTimeoutSeconds() {
  registerDefaults();
  const qint64 s = settings::youtubeSignInTimeoutSeconds.get();
  // Zero or less falls back to 300 seconds. The cap is applied before narrowing to int, so 7200
  // becomes 3600 and a huge value cannot overflow.
  return s > 0 ? int(std::min<qint64>(s, 3600)) : 300;
}

// Rounds up to the next multiple: 300000 becomes 524288, and 262144 stays as it is. Zero or a
// negative setting gives one unit of 262144.
qint64 uploadChunkBytes() {
  registerDefaults();
  const qint64 n = settings::youtubeUploadChunkBytes.get();
  // The site takes chunks in whole multiples of 256 KiB.
  return std::max<qint64>(1, (n + kChunkUnit - 1) / kChunkUnit) * kChunkUnit;
}

// The e-mail scope lets the ID token carry the address that applyRefreshAnswer() looks for.
QStringList scopes() {
  return {QStringLiteral("https://www.googleapis.com/auth/youtube"),
          QStringLiteral("https://www.googleapis.com/auth/youtube.upload"), QStringLiteral("email"),
          QStringLiteral("profile")};
}

} // namespace VideoSiteSettings
