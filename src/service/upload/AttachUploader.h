#pragma once

#include "platform/http/HttpRequest.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <memory>

class FileAttachmentWrapper;
namespace platform::http {
class HttpTransfer;
struct HttpResult;
} // namespace platform::http

// The pieces of one multipart upload: the request and the body's parts. The
// body is head + (bytes or the file) + tail and is streamed from disk.
struct UploadRequest {
  platform::http::HttpRequest request;
  QByteArray boundary;
  // False while a file's bytes have not been read for the boundary's
  // delimiter: the upload checks them as it sends them and, should they hold
  // it, stops and starts again under another boundary.
  bool boundaryChecked = true;
  QByteArray partHeaders; // the part's header lines and the empty line after them
  QByteArray head;        // "--" boundary CR LF, then partHeaders
  QByteArray data;        // used when hasData
  bool hasData = false;
  QString filePath; // else the file's bytes
  QByteArray tail;
  // Sets the boundary in the Content-Type header, the head and the tail.
  void setBoundary(const QByteArray &value);
  qint64 bodyLength() const;
  QByteArray wholeBody() const; // for tests and small bodies only
};

// One running upload: sends the body, posts progress and the result under
// names that end in the item's time stamp; every callback on the main thread.
class AttachUploader : public QObject {
  Q_OBJECT
public:
  // The failure text of a reply that is not JSON.

  AttachUploader(UploadRequest request, double size, qint64 timeStamp, FileAttachmentWrapper *item,
                 QObject *parent = nullptr);
  ~AttachUploader() override;

  qint64 iTimeStamp = -1;
  double iFileSize = 0;
  QByteArray responseBuffer;
  qint64 bytesReadInChunk = 0;
  qint32 connCount = 0;

  FileAttachmentWrapper *item() const { return item_; }
  bool isRunning() const { return upload_ != nullptr || scanning_; }
  void startConnection();
  void cancel();
  // The answer to the upload; httpStatus: the answer's HTTP status.
  void ProcessResponse(const QString &text, int httpStatus = 200);

  // The upload result dictionary of a reply's file record.
  static QVariantMap resultDictionary(const QVariantMap &record);

private:
  void chooseBoundaryThenStart();
  void onProgress(qint64 sent, qint64 total);
  void onFinished(const platform::http::HttpResult &result);
  QString name(const char *base) const;
  void postPerUpload(const char *base, const QVariantMap &info);

  UploadRequest request_;
  QPointer<FileAttachmentWrapper> item_;
  platform::http::HttpTransfer *upload_ = nullptr;
  qint64 lastSent_ = 0;
  bool scanning_ = false;
  int scanGeneration_ = 0; // a cancel or restart makes a running scan's result stale
};
