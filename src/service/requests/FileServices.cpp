#include "service/requests/FileServices.h"

#include "service/KorvelServiceProvider.h"
#include "service/QXExtensions.h"
#include "service/ServiceSettings.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSysInfo>

namespace {

QString savedDomain() {
  const auto domain = KorvelServiceProvider::sharedInstance()->GetServerURL();
  return domain ? *domain : QString();
}

QVariantMap neitherFailure(QObject *self, const QVariantMap &reply) {
  return {{"self", QVariant::fromValue(self)},
          {"error_note", ReplyParsing::infoOrDefault(reply)},
          {"error_code", 500}};
}

} // namespace

// ---------------------------------------------------------------- file list

GetFilesServiceService::GetFilesServiceService()
    : EnvelopeService("GOT_FILES_RESPONSE", "qv_response") {}

GetFilesServiceService::GetFilesServiceService(int code, qint64 page, bool ascending)
    : EnvelopeService("GOT_FILES_RESPONSE", "qv_response"), pageIndex(page),
      isAscending(ascending) {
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

QString GetFilesServiceService::path() const {
  const QString order = isAscending ? "asc" : "desc";
  if (docType == "4" || docType == "6" || docType == "4,6")
    return QStringLiteral("/api/folders/KORVEL/files.json?list_view=1&filter=%1&order_by=updated_at&"
                          "order=%2&page=%3&limit=50")
        .arg(docType, order)
        .arg(pageIndex);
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

void GetFilesServiceService::prepareUrlAndHeadProps() {
  JSONRequestParam->addHttpRequestType("GET");
  buildServiceUrlWithName(path());
}

QString GetFilesServiceService::GetDomainURL() { return savedDomain(); }

bool GetFilesServiceService::deliverNeither(const QVariantMap &reply) {
  // Neither envelope key: a failure the user is told about.
  sendNotificationOnFailure(neitherFailure(this, reply));
  return true;
}

// ------------------------------------------------------------------- delete

DeleteUploadService::DeleteUploadService(const QString &id, const QVariant &path)
    : uploadId(id), indexPath(path) {}

void DeleteUploadService::prepareUrlAndHeadProps() {
  JSONRequestParam->addHttpRequestType("DELETE");
  buildServiceUrlWithName(QStringLiteral("/api/files/%1.json").arg(uploadId));
}

QString DeleteUploadService::GetDomainURL() { return savedDomain(); }

bool DeleteUploadService::parseResponseWithJSON(const QString &) {
  postResult("DELETE_FILE_RESPONSE_SUCCESS",
             {{"UploadID", uploadId}, {"IndexPath", indexPath}, {"self", selfValue()}});
  return true;
}

void DeleteUploadService::sendNotificationOnFailure(const QVariantMap &failure) {
  QVariantMap dict = failure;
  dict.insert("UploadID", uploadId);
  dict.insert("IndexPath", indexPath);
  postResult("DELETE_FILE_RESPONSE_FAILURE", dict);
}

// ------------------------------------------------------------ tags, rename

FileEditService::FileEditService(QString name, QString id)
    : resultName(std::move(name)), fileId(std::move(id)) {}

QString FileEditService::GetDomainURL() { return savedDomain(); }

bool FileEditService::parseResponseWithJSON(const QString &text) {
  const auto reply = ReplyParsing::object(text).value_or(QVariantMap());
  if (reply.contains("qv_response")) {
    QVariantMap dict = successValues();
    dict.insert("self", selfValue());
    postResult(resultName + "_SUCCESS", dict);
    return true;
  }
  const QVariantMap errors = reply.value("qv_errors").toMap();
  if (errors.contains("error")) {
    platform::NotificationCenter::defaultCenter().post(
        resultName + "_FAILURE", this, {{"VALUE", errors.value("error")}, {"self", selfValue()}});
    return true;
  }
  return false;
}

void FileEditService::sendNotificationOnFailure(const QVariantMap &failure) {
  postResult(resultName + "_FAILURE", failure);
}

UpdateTagsService::UpdateTagsService(const QString &id, const QString &tags_)
    : FileEditService("UPDATE_TAGS_RESPONSE", id), tags(tags_) {}

QString UpdateTagsService::GetMessage() {
  return storeBody({{"qv_request", QVariantMap{{"api_key", ServiceSettings::loginApiKey()},
                                               {"tags", tags},
                                               {"client_id", "mac"}}}});
}

void UpdateTagsService::prepareUrlAndHeadProps() {
  JSONRequestParam->addHttpRequestType("POST");
  GetMessage();
  buildServiceUrlWithName(QStringLiteral("/api/v2/files/%1/save_tags.json").arg(fileId));
}

UpdateFileNameService::UpdateFileNameService(const QString &id, const QString &name)
    : FileEditService("UPDATE_FILE_NAME_RESPONSE", id), fileName(name) {}

QString UpdateFileNameService::GetMessage() {
  return storeBody(
      {{"qv_request", QVariantMap{{"file", QVariantMap{{"api_key", ServiceSettings::loginApiKey()},
                                                       {"name", fileName},
                                                       {"client_id", "mac"}}}}}});
}

void UpdateFileNameService::prepareUrlAndHeadProps() {
  JSONRequestParam->addHttpRequestType("PUT");
  GetMessage();
  buildServiceUrlWithName(QStringLiteral("/api/files/%1.json").arg(fileId));
}

// ------------------------------------------------------------ account data

UserDataService::UserDataService() : EnvelopeService("USER_DATA_RESPONSE", "qv_response") {}

void UserDataService::prepareUrlAndHeadProps() {
  JSONRequestParam->addHttpRequestType("GET");
  buildServiceUrlWithName("/api/users/promote_korvel.json");
}

QString UserDataService::GetDomainURL() { return savedDomain(); }

bool UserDataService::deliverNeither(const QVariantMap &reply) {
  sendNotificationOnFailure(neitherFailure(this, reply));
  return true;
}

// ----------------------------------------------------------- version check

CheckForUpdateService::CheckForUpdateService()
    : EnvelopeService("GOT_VERSION_RESPONSE", "Version_Response") {}

QString CheckForUpdateService::GetMessage() {
  auto *provider = KorvelServiceProvider::sharedInstance();
  QVariantMap check{{"app_type", "Korvel for Mac"}};
  const QString version = provider->hooks.appVersion ? provider->hooks.appVersion()
                                                     : QCoreApplication::applicationVersion();
  if (!version.isEmpty())
    check.insert("app_version", version);
  check.insert("os_version", QSysInfo::prettyProductName());
  check.insert("mac_id", provider->GetDeviceUDID());
  if (const auto email = provider->GetUserID())
    check.insert("email_id", *email);
  if (const auto domain = provider->GetServerURL())
    check.insert("domain_url", *domain);
  return storeBody({{"qv_request", QVariantMap{{"check_for_upgrade", check}}}});
}

void CheckForUpdateService::prepareUrlAndHeadProps() {
  JSONRequestParam->addHttpRequestType("POST");
  GetMessage();
  buildServiceUrlWithName("/api/version.json");
}

QString CheckForUpdateService::GetDomainURL() { return savedDomain(); }

// ------------------------------------------------------ one-click photo upload

UploadPhotoService::UploadPhotoService(const QByteArray &imageData, const QString &token) {
  paraDictionary.insert("file_object",
                        GetRequestParameterWrapper_Data_FileName_MimeType(
                            "file_object", imageData, "upload.png", "application/octet-stream"));
  paraDictionary.insert("auth_token", GetRequestParameterWrapper_Data_FileName_MimeType(
                                          "auth_token", token, "", "application/octet-stream"));
}

RequestParameterWrapper UploadPhotoService::GetRequestParameterWrapper_Data_FileName_MimeType(
    const QString &name, const QVariant &data, const QString &fileName, const QString &mimeType) {
  return {name, fileName, data, mimeType};
}

void UploadPhotoService::FailWithError(int code, const QString &description) {
  const QVariantMap dict{{"uploadphotoResponse", description},
                         {"self", QVariant::fromValue<QObject *>(this)}};
  if (code == 401) {
    platform::UserDefaults::standard().remove("auth_token");
    QXExtensions::postNotification_withValue(this, "got_session_expired", dict);
    return;
  }
  auto *provider = KorvelServiceProvider::sharedInstance();
  if (provider->hooks.showAlert)
    provider->hooks.showAlert(QString::fromUtf8(ReplyParsing::kOopsText));
  QXExtensions::postNotification_withValue(this, "got_uploadphoto_response_failure", dict);
}
