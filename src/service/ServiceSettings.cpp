/*
 * Reads the client's settings and lets one environment variable point the hosts at a local
 * service. The getters go through registerDefaults first, so the override is in place before a
 * value is read. The variable is read once for the defaults, but anew in localServiceAuthority. A
 * saved company domain can be moved to the local service's current port.
 */
#include "service/ServiceSettings.h"

#include "platform/Settings.h"
#include "platform/UserDefaults.h"

#include <QStringList>
#include <QUrl>

#include <mutex>

namespace ServiceSettings {
namespace {

using platform::UserDefaults;

// host[:port] of KORVEL_SERVICE_BASE_URL, or empty.
QString overrideAuthority() {
  const QUrl url(qEnvironmentVariable("KORVEL_SERVICE_BASE_URL"));
  if (!url.isValid() || url.host().isEmpty())
    return {};
  return url.port() > 0 ? url.host() + ':' + QString::number(url.port()) : url.host();
}

QString str(const settings::Key<QString> &key) {
  registerDefaults();
  return key.get();
}

} // namespace

void registerDefaults() {
  static std::once_flag once;
  // call_once makes concurrent first reads wait until the defaults are registered. Only host
  // settings are replaced; keys and timeouts keep their own defaults.
  std::call_once(once, [] {
    const QString local = overrideAuthority();
    if (local.isEmpty())
      return;
    UserDefaults::standard().registerDefaults({
        {settings::serviceProductApiHost.key(), local},
        {settings::serviceMakerHubHost.key(), local},
        {settings::serviceTenantDomain.key(), local},
        {settings::serviceProductWebDomain.key(), local},
    });
  });
}

QString productApiHost() {
  return str(settings::serviceProductApiHost);
}
QString makerHubHost() {
  return str(settings::serviceMakerHubHost);
}
QString tenantDomain() {
  return str(settings::serviceTenantDomain);
}
QString productWebDomain() {
  return str(settings::serviceProductWebDomain);
}
QString basicCredential() {
  return str(settings::serviceBasicCredential);
}
QString loginApiKey() {
  return str(settings::serviceLoginApiKey);
}
QString signUpApiKey() {
  return str(settings::serviceSignUpApiKey);
}
QString passwordKey() {
  return str(settings::servicePasswordKey);
}
QString supportEmail() {
  return str(settings::serviceSupportEmail);
}
QString sandboxContainerId() {
  return str(settings::serviceSandboxContainerId);
}

int requestTimeoutSeconds() {
  registerDefaults();
  return int(settings::serviceRequestTimeoutSeconds.get());
}

int uploadTimeoutSeconds() {
  registerDefaults();
  return int(settings::serviceUploadTimeoutSeconds.get());
}

QString localServiceAuthority() {
  return overrideAuthority();
}

QString domainFollowingLocalService(const QString &saved, const QString &local) {
  const auto parse = [](const QString &text) {
    const QString trimmed = text.trimmed();
    // Without a scheme, QUrl would take "localhost" in "localhost:5000" for the scheme.
    return QUrl(trimmed.contains(QLatin1String("://")) ? trimmed : "https://" + trimmed);
  };
  const QUrl was = parse(saved), now = parse(local);
  static const QStringList loopback{"127.0.0.1", "localhost", "::1"};
  if (saved.trimmed().isEmpty() || !was.isValid() || !now.isValid() ||
      !loopback.contains(was.host()) || was.host() != now.host() || was.port() == now.port() ||
      !was.path().isEmpty())
    return saved;
  return local;
}

QString keyringService() {
  return QStringLiteral("org.korvel.Korvel");
}

} // namespace ServiceSettings
