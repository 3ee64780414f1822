#include "preferences/PreferenceSettings.h"

#include "platform/UserDefaults.h"
#include "service/ServiceHosts.h"
#include "service/ServiceSettings.h"

#include <mutex>

namespace PreferenceSettings {

namespace {

using platform::UserDefaults;

QString str(const char *key) {
  registerDefaults();
  return UserDefaults::standard().stringForKey(QString::fromLatin1(key)).trimmed();
}

bool isNumber(const QString &text) {
  bool ok = false;
  return !text.isEmpty() && text.toLongLong(&ok) > 0 && ok;
}

// host[:port] of a URL, as the settings spell hosts.
QString authority(const QUrl &url) {
  return url.port() > 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
}

} // namespace

void registerDefaults() {
  static std::once_flag once;
  std::call_once(once, [] {
    UserDefaults::standard().registerDefaults({
        {"ReportDestinationHost", ServiceSettings::makerHubHost()},
        {"ReportDestinationTeam", qEnvironmentVariable("KORVEL_REPORT_TEAM")},
        {"ReportDestinationUser", qEnvironmentVariable("KORVEL_REPORT_USER")},
        {"ReportDestinationUserID", qEnvironmentVariable("KORVEL_REPORT_USER_ID")},
        {"ReportDestinationPassword", qEnvironmentVariable("KORVEL_REPORT_PASSWORD")},
        {"UpdateHost", ServiceSettings::productApiHost()},
        {"UpdatePublicKey", QStringLiteral("h4KBcQMW/WPU+NM57od62ILbTyzUhim6rGvuCESTFHc=")},
        {"AboutMakerLine", QStringLiteral("\u00a9 Zelcor. All rights reserved.")},
    });
  });
}

QString reportHost() {
  return str("ReportDestinationHost");
}
QString reportTeam() {
  return str("ReportDestinationTeam");
}
QString reportUser() {
  return str("ReportDestinationUser");
}
QString reportUserID() {
  return str("ReportDestinationUserID");
}
QString reportPassword() {
  registerDefaults();
  return UserDefaults::standard().stringForKey(QStringLiteral("ReportDestinationPassword"));
}

bool reportAccountConfigured() {
  return ServiceHosts::isValidHost(reportHost()) && !reportUser().isEmpty() &&
         isNumber(reportUserID()) && isNumber(reportTeam()) && !reportPassword().isEmpty();
}

QString updateHost() {
  return str("UpdateHost");
}
QString updatePublicKey() {
  return str("UpdatePublicKey");
}

bool isAllowedUpdateUrl(const QUrl &url) {
  const QString host = updateHost();
  return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
         url.userInfo().isEmpty() && !host.isEmpty() &&
         authority(url).compare(host, Qt::CaseInsensitive) == 0;
}

QString makerLine() {
  return str("AboutMakerLine");
}

} // namespace PreferenceSettings
