/*
 * Gets the bytes of one picture and reports them to a delegate, either from the disk cache or
 * through an HTTP request that it owns. start() looks in the cache first, then hands the address
 * to http_, whose callbacks end in a success report or in fail(). http_ stays set while a transfer
 * runs, and each ending of the transfer clears it before the delegate hears of it, so the delegate
 * may call start() again from its callback.
 */
#include "gallery/cache/QWWebImageDownloadRequest.h"

#include "gallery/cache/QWFileCacheManager.h"

#include <QBuffer>
#include <QImageReader>

#include <mutex>

QWFileCacheManager *QWWebImageDownloadRequest::fileCacheManagerInstance() {
  static std::once_flag once;
  static QWFileCacheManager *instance = nullptr;
  // call_once makes a single cache even when several threads ask at the same moment. It is not
  // deleted, so the pointer stays valid until the process ends.
  std::call_once(once, [] {
    instance = new QWFileCacheManager(QWFileCacheManager::defaultCachePath() +
                                      QStringLiteral("/QWImageWebCache"));
  });
  return instance;
}

QWWebImageDownloadRequest::QWWebImageDownloadRequest(const QUrl &url, const QString &key,
                                                     QObject *parent)
    : QObject(parent), URL(url), URLString(key.isEmpty() ? url.toString(QUrl::FullyEncoded) : key) {
}

QWWebImageDownloadRequest::~QWWebImageDownloadRequest() {
  cancel();
}

void QWWebImageDownloadRequest::setDelegate(QWWebImageDownloadRequestDelegate *delegate) {
  delegate_ = delegate;
  // A delegate that is also a QObject is watched through the QPointer, and delegate() answers null
  // once it is destroyed. Any other delegate must be taken off with setDelegate(nullptr) before it
  // goes away.
  auto *object = dynamic_cast<QObject *>(delegate);
  delegateGuard_ = object;
  guarded_ = object != nullptr;
}

QWWebImageDownloadRequestDelegate *QWWebImageDownloadRequest::delegate() const {
  return guarded_ && !delegateGuard_ ? nullptr : delegate_;
}

bool QWWebImageDownloadRequest::isImageData(const QByteArray &data) {
  if (data.isEmpty())
    return false;
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return reader.canRead() && reader.size().isValid();
}

void QWWebImageDownloadRequest::start() {
  QWFileCacheManager *cache = fileCacheManagerInstance();
  if (cache->cacheDataExistForKey(URLString)) {
    if (const auto data = cache->dataForKey(URLString)) {
      // A cached answer reaches the delegate before start() returns, so a caller has to set the
      // delegate and its own state first. An entry that exists but cannot be read falls through to
      // the network.
      if (auto *d = delegate())
        d->qwWebImageDownloadRequest_downloadSuccessedWithData_isFromCache(this, *data, true);
      return;
    }
  }
  if (http_)
    return;
  const QString scheme = URL.scheme();
  if (!URL.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
    fail(QStringLiteral("Not a web address: %1").arg(URL.toString()));
    return;
  }
  URLRequest request;
  request.request.setUrl(URL);
  http_ = new QWHTTPRequest(std::move(request), this);
  http_->setDelegate(this);
  http_->start();
}

void QWWebImageDownloadRequest::cancel() {
  if (!http_)
    return;
  // The delegate is cleared first so that nothing the cancelling sets off comes back here, and
  // deleteLater() allows a cancel from inside one of the request's own callbacks.
  http_->setDelegate(nullptr);
  http_->cancel();
  http_->deleteLater();
  http_ = nullptr;
}

void QWWebImageDownloadRequest::qwHTTPRequest_dataUpdated_totalData(QWHTTPRequest *,
                                                                    const QByteArray &,
                                                                    const QByteArray &total) {
  if (auto *d = delegate())
    d->qwWebImageDownloadRequest_imageDataUpdated(this, total);
}

void QWWebImageDownloadRequest::qwHTTPRequestFinished(QWHTTPRequest *request) {
  const int status = request->responseStatusCode();
  const QByteArray data = request->responseData().value_or(QByteArray());
  request->deleteLater();
  http_ = nullptr;
  // An error page or anything that is not a picture is neither shown nor
  // kept: the next load asks the server again.
  if (status < 200 || status >= 300) {
    fail(QStringLiteral("HTTP status %1").arg(status));
    return;
  }
  if (!isImageData(data)) {
    fail(QStringLiteral("The answer is not an image"));
    return;
  }
  // The result of storing is not needed for the answer: bytes that could not be stored are
  // delivered all the same.
  fileCacheManagerInstance()->storeData_forKey(data, URLString);
  if (auto *d = delegate())
    d->qwWebImageDownloadRequest_downloadSuccessedWithData_isFromCache(this, data, false);
}

void QWWebImageDownloadRequest::qwHTTPRequestFailed_error(QWHTTPRequest *request,
                                                          const ServiceError &error) {
  request->deleteLater();
  http_ = nullptr;
  fail(error.description);
}

void QWWebImageDownloadRequest::fail(const QString &why) {
  if (auto *d = delegate())
    d->qwWebImageDownloadRequest_failedWithError(this, why);
}
