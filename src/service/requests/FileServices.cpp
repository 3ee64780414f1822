/*
 * Describes the service calls for listing, deleting, tagging and renaming files, for account data
 * and for the version check, and turns their replies into notifications. The ServiceRequest
 * subclasses supply method, path and, where needed, a body, and replace the reply parsing where
 * their rules for success differ. Replies are told apart by their envelope key, "qv_response" or
 * "qv_errors". A parser here that has posted a notification itself returns true.
 * UploadPhotoService stands apart: it holds upload parameters and reports failures, without the
 * request machinery.
 */
#include "service/requests/FileServices.h"

#include "service/KorvelServiceProvider.h"
#include "service/QXExtensions.h"
#include "service/ServiceSettings.h"

#include "platform/Settings.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSysInfo>

// ---------------------------------------------------------------- file list

GetFilesServiceService::GetFilesServiceService() : ServiceRequest(&ServiceNames::kFilesResult) {}

GetFilesServiceService::GetFilesServiceService(int code, qint64 page, bool ascending)
    : ServiceRequest(&ServiceNames::kFilesResult), pageIndex(page), isAscending(ascending) {
  // The code picks the text that path() later turns into a filter. The "0" of the default case is
  // not sent as such: path() answers it with a longer list.
  switch (code) {
  case 0:
    docType = "4,6";
    break;
  case 1:
    docType = "4";
    break;
  case 2:
    docType = "6";
    break;
  case -1:
    docType = "-1";
    break;
  default:
    docType = "0";
  }
}

// docType is public, so it can hold other texts than the constructor sets; those end in the last
// branch. Code 1, page 2, descending gives "filter=4", "order=desc" and "page=2". The page size is
// fixed at 50 in all three forms, so page numbers mean the same whichever filter is used.
QString GetFilesServiceService::path() const {
  const QString order = isAscending ? "asc" : "desc";
  if (docType == "4" || docType == "6" || docType == "4,6")
    return QStringLiteral(
               "/api/folders/KORVEL/files.json?list_view=1&filter=%1&order_by=updated_at&"
               "order=%2&page=%3&limit=50")
        .arg(docType, order)
        .arg(pageIndex);
  // Asks for 0 to 8 without gaps, while the last form below leaves out 4 and 6, the two values
  // that have filters of their own above.
  if (docType == "-1")
    return QStringLiteral("/api/folders/KORVEL/files.json?list_view=1&filter=0,1,2,3,4,5,6,7,8&"
                          "order_by=updated_at&order=%1&page=%2&limit=50")
        .arg(order)
        .arg(pageIndex);
  return QStringLiteral("/api/folders/KORVEL/files.json?list_view=1&filter=0,1,2,3,5,7,8&"
                        "order_by=updated_at&order=%1&page=%2&limit=50")
      .arg(order)
      .arg(pageIndex);
}

namespace {
// Numbers parsed from JSON arrive as one of these types. A number sent as text, such as "12", is
// refused, and so are true and null.
bool isJsonNumber(const QVariant &v) {
  switch (v.typeId()) {
  case QMetaType::Double:
  case QMetaType::LongLong:
  case QMetaType::Int:
    return true;
  default:
    return false;
  }
}
} // namespace

bool GetFilesServiceService::isFileListPage(const QVariant &response) {
  if (response.typeId() != QMetaType::QVariantMap)
    return false;
  const QVariantMap page = response.toMap();
  if (page.contains("total_count") && !isJsonNumber(page.value("total_count")))
    return false;
  // A missing "files" yields an invalid variant and fails the type check, while an empty list
  // passes as a page without files.
  const QVariant files = page.value("files");
  if (files.typeId() != QMetaType::QVariantList)
    return false;
  // A single entry without a numeric id refuses the whole page, so code reading an accepted page
  // can count on an id in each entry.
  for (const QVariant &file : files.toList())
    if (file.typeId() != QMetaType::QVariantMap || !isJsonNumber(file.toMap().value("id")))
      return false;
  return true;
}

bool GetFilesServiceService::parseResponseWithJSON(const QString &text) {
  const auto reply = ReplyParsing::object(text);
  // Steps in just when "qv_response" is there but malformed. Error replies, unreadable text and
  // good pages all go on to the base class. The 500 below is set here and does not come from the
  // server.
  if (reply && reply->contains("qv_response") && !isFileListPage(reply->value("qv_response"))) {
    // Shown as a failed load, never as an account without files.
    sendNotificationOnFailure({{"self", selfValue()},
                               {"error_note", QStringLiteral("The file list could not be read.")},
                               {"error_code", 500}});
    return true;
  }
  return ServiceRequest::parseResponseWithJSON(text);
}

bool GetFilesServiceService::deliverNeither(const QVariantMap &reply) {
  // Neither envelope key: a failure the user is told about.
  sendNotificationOnFailure(unexpectedReplyFailure(reply));
  return true;
}

// ------------------------------------------------------------------- delete

DeleteUploadService::DeleteUploadService(const QString &id, const QVariant &indexPath_)
    : ServiceRequest(&ServiceNames::kDeleteFileResult), uploadId(id), indexPath(indexPath_) {}

// Posts the success notification whatever the reply was, even for empty or unreadable text, and
// adds "error" when the server reported one. Listeners must look for that key before they treat
// the file as deleted.
bool DeleteUploadService::parseResponseWithJSON(const QString &text) {
  QVariantMap dict{{"self", selfValue()}};
  // Any answer means the file is gone, except a server error.
  const auto reply = ReplyParsing::object(text);
  // If "qv_errors" holds no error object, "error" is still inserted as an empty map, so its
  // presence is the sign to test, not its content.
  if (reply && reply->contains("qv_errors"))
    dict.insert("error", reply->value("qv_errors").toMap().value("error").toMap());
  addRequestValues(dict);
  sendNotificationOnSuccess(dict);
  return true;
}

// Hands the request's own values back unchanged, so a listener can tell which deletion was
// answered.
void DeleteUploadService::addRequestValues(QVariantMap &dict) {
  dict.insert("UploadID", uploadId);
  dict.insert("IndexPath", indexPath);
}

// ------------------------------------------------------------ tags, rename

FileEditService::FileEditService(const ServiceNames::Result *result, QString id)
    : ServiceRequest(result), fileId(std::move(id)) {}

// A "qv_response" wins even if errors stand beside it. Its content is not read: the success values
// come from the request, so listeners get the tags or name that were sent. Unreadable text is
// treated as an empty reply and ends in the false at the bottom, with nothing posted.
bool FileEditService::parseResponseWithJSON(const QString &text) {
  const auto reply = ReplyParsing::object(text).value_or(QVariantMap());
  if (reply.contains("qv_response")) {
    QVariantMap dict = successValues();
    dict.insert("self", selfValue());
    sendNotificationOnSuccess(dict);
    return true;
  }
  const QVariantMap errors = reply.value("qv_errors").toMap();
  // "qv_errors" without an "error" inside does not count as a failure here and also returns false.
  if (errors.contains("error")) {
    // The error object itself is the value, the request beside it.
    platform::NotificationCenter::defaultCenter().post(
        result()->failure, this, {{"VALUE", errors.value("error")}, {"self", selfValue()}});
    return true;
  }
  return false;
}

UpdateTagsService::UpdateTagsService(const QString &id, const QString &tags_)
    : FileEditService(&ServiceNames::kUpdateTagsResult, id), tags(tags_) {}

// The tags travel as one text at the top level of the request, unlike the rename below, which
// nests its fields under "file".
std::optional<QVariantMap> UpdateTagsService::body() {
  return qvRequest(
      {{"api_key", ServiceSettings::loginApiKey()}, {"tags", tags}, {"client_id", "mac"}});
}

UpdateFileNameService::UpdateFileNameService(const QString &id, const QString &name)
    : FileEditService(&ServiceNames::kUpdateFileNameResult, id), fileName(name) {}

// The key, the name and the client id have to sit inside the "file" object; just the file id goes
// into the path.
std::optional<QVariantMap> UpdateFileNameService::body() {
  return qvRequest({{"file", QVariantMap{{"api_key", ServiceSettings::loginApiKey()},
                                         {"name", fileName},
                                         {"client_id", "mac"}}}});
}

// ------------------------------------------------------------ account data

UserDataService::UserDataService() : ServiceRequest(&ServiceNames::kUserDataResult) {}

// A reply with neither envelope key is reported as a failure, as for the file list.
bool UserDataService::deliverNeither(const QVariantMap &reply) {
  sendNotificationOnFailure(unexpectedReplyFailure(reply));
  return true;
}

// ----------------------------------------------------------- version check

CheckForUpdateService::CheckForUpdateService()
    : ServiceRequest(&ServiceNames::kVersionResult, "Version_Response") {}

std::optional<QVariantMap> CheckForUpdateService::body() {
  auto *provider = KorvelServiceProvider::sharedInstance();
  QVariantMap check{{"app_type", "Korvel for Mac"}};
  // The hook takes precedence when one is set, even if it returns an empty text; the application's
  // own version is used just without a hook.
  const QString version = provider->hooks.appVersion ? provider->hooks.appVersion()
                                                     : QCoreApplication::applicationVersion();
  if (!version.isEmpty())
    check.insert("app_version", version);
  check.insert("os_version", QSysInfo::prettyProductName());
  check.insert("mac_id", provider->GetDeviceUDID());
  // User and server are optional, and a missing one leaves its key out instead of sending an empty
  // text.
  if (const auto email = provider->GetUserID())
    check.insert("email_id", *email);
  if (const auto domain = provider->GetServerURL())
    check.insert("domain_url", *domain);
  return qvRequest({{"check_for_upgrade", check}});
}

// ------------------------------------------------------ one-click photo upload

UploadPhotoService::UploadPhotoService(const QByteArray &imageData, const QString &token) {
  // Each map key repeats the name given to its wrapper, so the two must be changed together. The
  // token is wrapped like the image but with an empty file name.
  paraDictionary.insert("file_object",
                        GetRequestParameterWrapper_Data_FileName_MimeType(
                            "file_object", imageData, "upload.png", "application/octet-stream"));
  paraDictionary.insert("auth_token", GetRequestParameterWrapper_Data_FileName_MimeType(
                                          "auth_token", token, "", "application/octet-stream"));
}

RequestParameterWrapper UploadPhotoService::GetRequestParameterWrapper_Data_FileName_MimeType(
    const QString &name, const QVariant &data, const QString &fileName, const QString &mimeType) {
  // The wrapper takes the file name before the data, the reverse of this method's parameters, so
  // the order here matters.
  return {name, fileName, data, mimeType};
}

// A 401 ends the session: the stored token is removed before the notification goes out, so
// listeners already find it gone. That path shows no alert and posts no upload failure. With other
// codes the user sees a fixed text, if an alert hook is set, while the description goes just to
// the listeners.
void UploadPhotoService::FailWithError(int code, const QString &description) {
  const QVariantMap dict{{"uploadphotoResponse", description},
                         {"self", QVariant::fromValue<QObject *>(this)}};
  if (code == 401) {
    settings::authToken.remove();
    QXExtensions::postNotification_withValue(this, ServiceNames::kSessionExpired, dict);
    return;
  }
  auto *provider = KorvelServiceProvider::sharedInstance();
  if (provider->hooks.showAlert)
    provider->hooks.showAlert(QString::fromUtf8(ReplyParsing::kOopsText));
  QXExtensions::postNotification_withValue(this, ServiceNames::kUploadPhotoFailure, dict);
}
