#pragma once

#include <QString>

// Settings of the hosted-service client (declared in platform/Settings.h);
// KORVEL_SERVICE_BASE_URL (an https URL of a local stand-in service)
// replaces the default of the service hosts.
namespace ServiceSettings {

void registerDefaults(); // idempotent; every getter calls it

QString productApiHost(); // "ServiceProductAPIHost"
QString makerHubHost();   // "ServiceMakerHubHost"
QString tenantDomain();   // "ServiceTenantDomain": the maker's, for per-tenant hosts
// "ServiceProductWebDomain": the domain company domains live under (the login
// window's fill-in, the sign-up window's suffix).
QString productWebDomain();
QString basicCredential();    // "ServiceBasicCredential": Base64 of "user:password"
QString loginApiKey();        // "ServiceLoginApiKey"
QString signUpApiKey();       // "ServiceSignUpApiKey"
QString passwordKey();        // "ServicePasswordKey": AES-256 key of encrypted parameters
QString supportEmail();       // "ServiceSupportEmail"
QString sandboxContainerId(); // "ServiceSandboxContainerId"
int requestTimeoutSeconds();  // "ServiceRequestTimeoutSeconds", 300
int uploadTimeoutSeconds();   // "ServiceUploadTimeoutSeconds", 900

// The keyring service name under which account secrets are kept.
QString keyringService();

// host[:port] of the local service named by KORVEL_SERVICE_BASE_URL, or empty.
QString localServiceAuthority();

// The company domain to keep when the local service answers at `local`
// ("127.0.0.1:47443"): a saved domain on the same loopback host with another
// port was saved against an earlier run of that service and follows it to
// the new port; any other domain is answered unchanged.
QString domainFollowingLocalService(const QString &saved, const QString &local);

} // namespace ServiceSettings
