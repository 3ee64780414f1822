/*
 * Reads the report, update and about settings and judges whether they are usable. Defaults are
 * registered before the first read, from the service hosts and the environment, and a stored value
 * takes precedence over them.
 */
#include "preferences/PreferenceSettings.h"

#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "service/ServiceHosts.h"
#include "service/ServiceSettings.h"

#include <mutex>

namespace PreferenceSettings {

namespace {

using platform::UserDefaults;

QString str(const settings::Key<QString> &key) {
  registerDefaults();
  return key.get().trimmed();
}

// Accepts whole numbers above zero: "12" passes, while "0", "-3", "12a" and a number too large for
// 64 bits fail.
bool isNumber(const QString &text) {
  bool ok = false;
  return !text.isEmpty() && text.toLongLong(&ok) > 0 && ok;
}

// host[:port] of a URL, as the settings spell hosts.
QString authority(const QUrl &url) {
  // QUrl gives -1 for a port that is not written out, so only an explicit port is added.
  return url.port() > 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
}

} // namespace

void registerDefaults() {
  static std::once_flag once;
  // The environment is read once; later changes to it have no effect on the defaults.
  std::call_once(once, [] {
    UserDefaults::standard().registerDefaults({
        {settings::reportDestinationHost.key(), ServiceSettings::makerHubHost()},
        {settings::reportDestinationTeam.key(), qEnvironmentVariable("KORVEL_REPORT_TEAM")},
        {settings::reportDestinationUser.key(), qEnvironmentVariable("KORVEL_REPORT_USER")},
        {settings::reportDestinationUserId.key(), qEnvironmentVariable("KORVEL_REPORT_USER_ID")},
        {settings::reportDestinationPassword.key(), qEnvironmentVariable("KORVEL_REPORT_PASSWORD")},
        {settings::updateHost.key(), ServiceSettings::productApiHost()},
    });
  });
}

QString reportHost() {
  return str(settings::reportDestinationHost);
}
QString reportTeam() {
  return str(settings::reportDestinationTeam);
}
QString reportUser() {
  return str(settings::reportDestinationUser);
}
QString reportUserID() {
  return str(settings::reportDestinationUserId);
}
QString reportPassword() {
  registerDefaults();
  // Not trimmed, unlike the other settings, because spaces can be part of a password.
  return settings::reportDestinationPassword.get();
}

bool reportAccountConfigured() {
  return ServiceHosts::isValidHost(reportHost()) && !reportUser().isEmpty() &&
         isNumber(reportUserID()) && isNumber(reportTeam()) && !reportPassword().isEmpty();
}

QString updateHost() {
  return str(settings::updateHost);
}
QString updatePublicKey() {
  return str(settings::updatePublicKey);
}

bool isAllowedUpdateUrl(const QUrl &url) {
  const QString host = updateHost();
  // An empty update host refuses every address. Ports must agree as written: with the host set to
  // "host", an https address naming "host:443" is refused.
  return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
         url.userInfo().isEmpty() && !host.isEmpty() &&
         authority(url).compare(host, Qt::CaseInsensitive) == 0;
}

QString makerLine() {
  return str(settings::aboutMakerLine);
}

} // namespace PreferenceSettings
