#pragma once

#include "service/net/QWHTTPRequest.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QWFileCacheManager;
class QWWebImageDownloadRequest;

// What a download tells its delegate; every operation is optional.
class QWWebImageDownloadRequestDelegate {
public:
  virtual ~QWWebImageDownloadRequestDelegate() = default;
  virtual void
  qwWebImageDownloadRequest_downloadSuccessedWithData_isFromCache(QWWebImageDownloadRequest *,
                                                                  const QByteArray &, bool) {}
  virtual void qwWebImageDownloadRequest_failedWithError(QWWebImageDownloadRequest *,
                                                         const QString &) {}
  virtual void qwWebImageDownloadRequest_imageDataUpdated(QWWebImageDownloadRequest *,
                                                          const QByteArray &) {}
};

// One image download: answered from the shared disk cache when it holds the
// key, else fetched over HTTP(S). Only a 2xx answer whose bytes decode as an
// image is a success, and only such bytes are cached. Main thread.
class QWWebImageDownloadRequest : public QObject, public QWHTTPRequestDelegate {
  Q_OBJECT
public:
  // The process's image cache: "QWImageWebCache" in the default cache
  // folder, made once on first use with the default limits.
  static QWFileCacheManager *fileCacheManagerInstance();

  // key empty: the URL's text is the key.
  QWWebImageDownloadRequest(const QUrl &url, const QString &key = QString(),
                            QObject *parent = nullptr);
  ~QWWebImageDownloadRequest() override;

  const QUrl URL;
  const QString URLString; // the cache key

  void setDelegate(QWWebImageDownloadRequestDelegate *delegate);
  void start();
  void cancel();
  bool isRunning() const { return http_ != nullptr; }

  // Whether the bytes make an image.
  static bool isImageData(const QByteArray &data);

  void qwHTTPRequest_dataUpdated_totalData(QWHTTPRequest *, const QByteArray &,
                                           const QByteArray &total) override;
  void qwHTTPRequestFinished(QWHTTPRequest *request) override;
  void qwHTTPRequestFailed_error(QWHTTPRequest *request, const ServiceError &error) override;

private:
  QWWebImageDownloadRequestDelegate *delegate() const;
  void fail(const QString &why);

  QWHTTPRequest *http_ = nullptr;
  QWWebImageDownloadRequestDelegate *delegate_ = nullptr;
  QPointer<QObject> delegateGuard_;
  bool guarded_ = false;
};
