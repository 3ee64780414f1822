#pragma once

#include <QString>

// Settings of the hosted-service client. Each is a user default with a
// registered default value; KORVEL_SERVICE_BASE_URL (an https URL of a local
// stand-in service) replaces the default of the service hosts.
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

} // namespace ServiceSettings
