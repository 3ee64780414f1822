#pragma once

#include "service/ServiceNames.h"

#include <QString>

// Notification names the upload and sharing windows post or observe.
namespace SharingNames {

// Per-upload names of the uploader: the base followed by the item's time
// stamp in decimal.
inline QString uploadResult(qint64 stamp) {
  return QStringLiteral("Uploadng_Notfcaton") + QString::number(stamp);
}
inline QString uploadFailed(qint64 stamp) {
  return QStringLiteral("Uploadng_Failed_Notfcaton") + QString::number(stamp);
}
inline QString uploadProgress(qint64 stamp) {
  return QStringLiteral("Uploading_Percent_Notification") + QString::number(stamp);
}

// The service provider's answer to a sign-in.
inline QString loginResponse() {
  return QString::fromLatin1(ServiceNames::kZCLoginResponse);
}
// The end of a feed post, {"success": bool}; observed by the compose window
// (and the editor).
inline QString feedPostResponse() {
  return QStringLiteral("Show_Update_Post_Conformation");
}
// The teams and users the compose window offers, {"success", "user_list"}.
inline QString teamColleaguesResponse() {
  return QStringLiteral("TEAM_COLLEAGUES_RESPONSE");
}

} // namespace SharingNames
