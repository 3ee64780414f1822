#pragma once

#include <QString>
#include <QUrl>

// Settings of the video-site client (declared in platform/Settings.h). The
// endpoint defaults are the video site's documented addresses;
// KORVEL_VIDEOSITE_BASE_URL (an https URL of a local stand-in) replaces
// them, and the stand-in's own client credentials become the defaults then.
namespace VideoSiteSettings {

void registerDefaults(); // idempotent; every getter calls it

QUrl authorizationUrl();    // "YoutubeAuthorizationURL"
QUrl tokenUrl();            // "YoutubeTokenURL"
QUrl apiBaseUrl();          // "YoutubeApiBaseURL": .../youtube/v3
QUrl uploadBaseUrl();       // "YoutubeUploadBaseURL": .../upload/youtube/v3
QUrl watchPageUrl();        // "YoutubeWatchPageURL": the video id goes into "v"
QString clientId();         // "YoutubeClientID"
QString clientSecret();     // "YoutubeClientSecret"
QUrl productSiteUrl();      // the product-site link: after sign-in, in descriptions
int signInTimeoutSeconds(); // "YoutubeSignInTimeoutSeconds", 300
qint64 uploadChunkBytes();  // "YoutubeUploadChunkBytes", a multiple of 256 KiB

// The scopes asked for at sign-in, in order.
QStringList scopes();

// The keyring item that holds the authorization (under the program's
// keyring service).
inline constexpr const char *kKeyringItem = "Korvel YouTube Auth";

} // namespace VideoSiteSettings
