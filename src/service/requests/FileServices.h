#pragma once

#include "service/requests/SignInServices.h"
#include "service/upload/RequestParameterWrapper.h"

#include <QByteArray>

// One page of the uploaded-files list.
class GetFilesServiceService : public EnvelopeService {
  Q_OBJECT
public:
  GetFilesServiceService(); // all kinds, page 1, newest first
  GetFilesServiceService(int docTypeCode, qint64 page, bool ascending);
  qint64 pageIndex = 1;
  QString docType = QStringLiteral("-1");
  bool isAscending = false;
  QString path() const;
  void prepareUrlAndHeadProps() override;
  QString GetDomainURL() override;
  QString GetHostName() override { return GetDomainURL(); }
  QString GetCookie() override { return sessionCookieForSavedDomain(); }

protected:
  bool deliverNeither(const QVariantMap &reply) override;
};

class DeleteUploadService : public JSONService {
  Q_OBJECT
public:
  DeleteUploadService(const QString &uploadId, const QVariant &indexPath);
  QString uploadId;
  QVariant indexPath;
  void prepareUrlAndHeadProps() override;
  QString GetDomainURL() override;
  QString GetHostName() override { return GetDomainURL(); }
  QString GetCookie() override { return sessionCookieForSavedDomain(); }
  bool parseResponseWithJSON(const QString &text) override;
  void sendNotificationOnFailure(const QVariantMap &failure) override;
};

// Tags and rename: a server error is a failure in their own form.
class FileEditService : public JSONService {
  Q_OBJECT
public:
  FileEditService(QString resultName, QString fileId);
  QString resultName;
  QString fileId;
  QString GetDomainURL() override;
  QString GetHostName() override { return GetDomainURL(); }
  QString GetCookie() override { return sessionCookieForSavedDomain(); }
  bool parseResponseWithJSON(const QString &text) override;
  void sendNotificationOnFailure(const QVariantMap &failure) override;

protected:
  virtual QVariantMap successValues() = 0;
};

class UpdateTagsService : public FileEditService {
  Q_OBJECT
public:
  UpdateTagsService(const QString &fileId, const QString &tags);
  QString tags;
  QString GetMessage() override;
  void prepareUrlAndHeadProps() override;

protected:
  QVariantMap successValues() override { return {{"fileId", fileId}, {"tags", tags}}; }
};

class UpdateFileNameService : public FileEditService {
  Q_OBJECT
public:
  UpdateFileNameService(const QString &fileId, const QString &fileName);
  QString fileName;
  QString GetMessage() override;
  void prepareUrlAndHeadProps() override;

protected:
  QVariantMap successValues() override { return {{"fileId", fileId}, {"fileName", fileName}}; }
};

class UserDataService : public EnvelopeService {
  Q_OBJECT
public:
  UserDataService();
  void prepareUrlAndHeadProps() override;
  QString GetDomainURL() override;
  QString GetHostName() override { return GetDomainURL(); }
  QString GetCookie() override { return sessionCookieForSavedDomain(); }

protected:
  bool deliverNeither(const QVariantMap &reply) override;
};

class CheckForUpdateService : public EnvelopeService {
  Q_OBJECT
public:
  CheckForUpdateService();
  QString GetMessage() override;
  void prepareUrlAndHeadProps() override;
  QString GetDomainURL() override;
  QString GetHostName() override { return GetDomainURL(); }
  QString GetCookie() override { return sessionCookieForSavedDomain(); }
};

// Parameters of the one-click photo upload; its sending step does nothing.
class UploadPhotoService : public QObject {
  Q_OBJECT
public:
  UploadPhotoService(const QByteArray &imageData, const QString &token);
  QMap<QString, RequestParameterWrapper> paraDictionary;
  static RequestParameterWrapper GetRequestParameterWrapper_Data_FileName_MimeType(
      const QString &name, const QVariant &data, const QString &fileName, const QString &mimeType);
  void ProcessRequest() {}
  void parseResponseWithJSON(const QString &) {}
  void FailWithError(int code, const QString &description);
};
