#pragma once

#include <QString>
#include <QUrl>

// Settings of the preferences, update and diagnostics part (declared in
// platform/Settings.h); the report host and the update host default to the
// service's hosts.
//
// The problem report goes to a report account on the maker's hub service.
// No such account is built into the program: its user, id, password and
// team are settings without a value until a deployment sets them (or, when
// Korvel runs against a local stand-in service, the environment variables
// KORVEL_REPORT_USER, KORVEL_REPORT_USER_ID, KORVEL_REPORT_PASSWORD and
// KORVEL_REPORT_TEAM give their defaults). Without them no report is sent and
// the form offers the e-mail report instead.
namespace PreferenceSettings {

void registerDefaults(); // idempotent; every getter calls it

// ---- Problem report destination ----
QString reportHost();     // "ReportDestinationHost": host[:port]; default: the maker's hub host
QString reportTeam();     // "ReportDestinationTeam": numeric id of the team feed
QString reportUser();     // "ReportDestinationUser": user name of the report account
QString reportUserID();   // "ReportDestinationUserID": numeric id of the report account
QString reportPassword(); // "ReportDestinationPassword"
// Whether every report setting has a usable value.
bool reportAccountConfigured();

// ---- Updates ----
// "UpdateHost": the only host installers are downloaded from (https only);
// default: the service's product API host.
QString updateHost();
// "UpdatePublicKey": Base64 of the 32-byte Ed25519 key that signs installers.
QString updatePublicKey();
// An installer address is accepted only over https from updateHost().
bool isAllowedUpdateUrl(const QUrl &url);

// ---- About ----
QString makerLine(); // "AboutMakerLine"

} // namespace PreferenceSettings
