#pragma once

#include "service/requests/ServiceRequest.h"
#include "service/upload/RequestParameterWrapper.h"

#include <QByteArray>

// One page of the uploaded-files list.
class GetFilesServiceService : public ServiceRequest {
  Q_OBJECT
public:
  GetFilesServiceService(); // all kinds, page 1, newest first
  GetFilesServiceService(int docTypeCode, qint64 page, bool ascending);
  qint64 pageIndex = 1;
  QString docType = QStringLiteral("-1");
  bool isAscending = false;
  QString path() const override;
  bool parseResponseWithJSON(const QString &text) override;

  // True when a file-list answer's "qv_response" is a page as the service
  // sends it: an object whose "files" is a list of objects with numeric ids
  // (and whose "total_count", when given, is a number). Anything else is
  // not a page of no files, but an answer that could not be read.
  static bool isFileListPage(const QVariant &response);

protected:
  QString method() const override { return QStringLiteral("GET"); }
  bool deliverNeither(const QVariantMap &reply) override;
};

// Deletes an uploaded file. Any reply but a server error means it is gone;
// a server error is delivered as "error" beside the request's values.
class DeleteUploadService : public ServiceRequest {
  Q_OBJECT
public:
  DeleteUploadService(const QString &uploadId, const QVariant &indexPath);
  QString uploadId;
  QVariant indexPath;
  bool parseResponseWithJSON(const QString &text) override;

protected:
  QString method() const override { return QStringLiteral("DELETE"); }
  QString path() const override { return QStringLiteral("/api/files/%1.json").arg(uploadId); }
  void addRequestValues(QVariantMap &dict) override;
};

// Tags and rename: a server error is a failure in their own form.
class FileEditService : public ServiceRequest {
  Q_OBJECT
public:
  FileEditService(const ServiceNames::Result *result, QString fileId);
  QString fileId;
  bool parseResponseWithJSON(const QString &text) override;

protected:
  virtual QVariantMap successValues() = 0;
};

class UpdateTagsService : public FileEditService {
  Q_OBJECT
public:
  UpdateTagsService(const QString &fileId, const QString &tags);
  QString tags;

protected:
  QString method() const override { return QStringLiteral("POST"); }
  QString path() const override {
    return QStringLiteral("/api/v2/files/%1/save_tags.json").arg(fileId);
  }
  std::optional<QVariantMap> body() override;
  QVariantMap successValues() override { return {{"fileId", fileId}, {"tags", tags}}; }
};

class UpdateFileNameService : public FileEditService {
  Q_OBJECT
public:
  UpdateFileNameService(const QString &fileId, const QString &fileName);
  QString fileName;

protected:
  QString method() const override { return QStringLiteral("PUT"); }
  QString path() const override { return QStringLiteral("/api/files/%1.json").arg(fileId); }
  std::optional<QVariantMap> body() override;
  QVariantMap successValues() override { return {{"fileId", fileId}, {"fileName", fileName}}; }
};

class UserDataService : public ServiceRequest {
  Q_OBJECT
public:
  UserDataService();

protected:
  QString method() const override { return QStringLiteral("GET"); }
  QString path() const override { return QStringLiteral("/api/users/promote_korvel.json"); }
  bool deliverNeither(const QVariantMap &reply) override;
};

class CheckForUpdateService : public ServiceRequest {
  Q_OBJECT
public:
  CheckForUpdateService();

protected:
  QString method() const override { return QStringLiteral("POST"); }
  QString path() const override { return QStringLiteral("/api/version.json"); }
  std::optional<QVariantMap> body() override;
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
