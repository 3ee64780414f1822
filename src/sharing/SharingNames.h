#pragma once

#include "service/ServiceNames.h"

#include <QString>

// Notification names the upload and sharing windows post or observe.
namespace SharingNames {

// Per-upload names of the uploader: the base followed by the item's time
// stamp in decimal.
inline QString uploadResult(qint64 stamp) {
  return QString::fromLatin1(ServiceNames::kUploadDone) + QString::number(stamp);
}
inline QString uploadFailed(qint64 stamp) {
  return QString::fromLatin1(ServiceNames::kUploadFailed) + QString::number(stamp);
}
inline QString uploadProgress(qint64 stamp) {
  return QString::fromLatin1(ServiceNames::kUploadingPercent) + QString::number(stamp);
}

// The service provider's answer to a sign-in.
inline QString loginResponse() {
  return QString::fromLatin1(ServiceNames::kZCLoginResponse);
}
// The end of a feed post, {"success": bool}; observed by the compose window
// (and the editor).
inline QString feedPostResponse() {
  return QString::fromLatin1(ServiceNames::kUpdatePostConfirmation);
}
// The teams and users the compose window offers, {"success", "user_list"}.
inline QString teamColleaguesResponse() {
  return QString::fromLatin1(ServiceNames::kTeamColleaguesResponse);
}

} // namespace SharingNames
