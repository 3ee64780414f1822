#include "service/ServiceSettings.h"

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

QString str(const char *key) {
  registerDefaults();
  return UserDefaults::standard().stringForKey(QString::fromLatin1(key));
}

} // namespace

void registerDefaults() {
  static std::once_flag once;
  std::call_once(once, [] {
    const QString local = overrideAuthority();
    UserDefaults::standard().registerDefaults({
        {"ServiceProductAPIHost", local.isEmpty() ? QStringLiteral("api.zelcor.com") : local},
        {"ServiceMakerHubHost", local.isEmpty() ? QStringLiteral("hub.zelcor.com") : local},
        {"ServiceTenantDomain", local.isEmpty() ? QStringLiteral("zelcor.com") : local},
        {"ServiceProductWebDomain", local.isEmpty() ? QStringLiteral("zelcor.com") : local},
        // "korvel-mac:BrRelay26" (20 bytes), as the service issued it.
        {"ServiceBasicCredential", QStringLiteral("a29ydmVsLW1hYzpCclJlbGF5MjY=")},
        {"ServiceLoginApiKey", QStringLiteral("BrightRelay")},
        {"ServiceSignUpApiKey", QStringLiteral("Korvel")},
        {"ServicePasswordKey", QStringLiteral("6f1c2a9e4b7d30858e2f61c9a4d07b3e")},
        {"ServiceSupportEmail", QStringLiteral("support@zelcor.com")},
        {"ServiceSandboxContainerId", QStringLiteral("org.korvel.Korvel")},
        {"ServiceRequestTimeoutSeconds", 300},
        {"ServiceUploadTimeoutSeconds", 900},
    });
  });
}

QString productApiHost() {
  return str("ServiceProductAPIHost");
}
QString makerHubHost() {
  return str("ServiceMakerHubHost");
}
QString tenantDomain() {
  return str("ServiceTenantDomain");
}
QString productWebDomain() {
  return str("ServiceProductWebDomain");
}
QString basicCredential() {
  return str("ServiceBasicCredential");
}
QString loginApiKey() {
  return str("ServiceLoginApiKey");
}
QString signUpApiKey() {
  return str("ServiceSignUpApiKey");
}
QString passwordKey() {
  return str("ServicePasswordKey");
}
QString supportEmail() {
  return str("ServiceSupportEmail");
}
QString sandboxContainerId() {
  return str("ServiceSandboxContainerId");
}

int requestTimeoutSeconds() {
  registerDefaults();
  return int(UserDefaults::standard().integerForKey("ServiceRequestTimeoutSeconds"));
}

int uploadTimeoutSeconds() {
  registerDefaults();
  return int(UserDefaults::standard().integerForKey("ServiceUploadTimeoutSeconds"));
}

QString localServiceAuthority() {
  return overrideAuthority();
}

QString domainFollowingLocalService(const QString &saved, const QString &local) {
  const auto parse = [](const QString &text) {
    const QString trimmed = text.trimmed();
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
