/*
 * Ties at most one running download to a label through a helper object that is the label's child.
 * The public functions find that helper by name and make it only when a load begins; the helper
 * scales the arriving picture into the label and then drops its request. It stays for the label's
 * life, with a null request between loads.
 */
#include "gallery/cache/WebImageView.h"

#include "gallery/cache/QWWebImageDownloadRequest.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace {

const char kBindingName[] = "NSImageViewWebCacheImageRequestPropertyKey";

// Holds a label's running request and answers it.
class Binding : public QObject, public QWWebImageDownloadRequestDelegate {
public:
  explicit Binding(QLabel *view) : QObject(view), view_(view) { setObjectName(kBindingName); }

  void load(const QUrl &url, const QString &key) {
    cancel();
    request_ = new QWWebImageDownloadRequest(url, key, this);
    request_->setDelegate(this);
    // start() may answer from the cache before it returns, so request_ and the delegate must be
    // set by now, and request_ may already be null afterwards.
    request_->start();
  }
  void cancel() {
    if (request_) {
      request_->setDelegate(nullptr);
      request_->cancel();
      request_->deleteLater();
      request_ = nullptr;
    }
  }
  QUrl url() const { return request_ ? request_->URL : QUrl(); }

  void qwWebImageDownloadRequest_downloadSuccessedWithData_isFromCache(
      QWWebImageDownloadRequest *request, const QByteArray &data, bool) override {
    if (request != request_)
      return;
    QImage image;
    image.loadFromData(data);
    if (!image.isNull()) {
      // An 800 by 600 picture in a 200 by 200 label becomes 200 by 150; for a label without an
      // area the picture keeps its own size.
      const QSize box = view_->size().isEmpty() ? image.size() : view_->size();
      view_->setPixmap(
          QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    forget();
  }
  void qwWebImageDownloadRequest_failedWithError(QWWebImageDownloadRequest *request,
                                                 const QString &) override {
    if (request == request_)
      forget();
  }

private:
  void forget() {
    // This runs inside the request's own callback, so the deletion has to wait for the event loop.
    request_->deleteLater();
    request_ = nullptr;
  }
  QLabel *view_;
  QWWebImageDownloadRequest *request_ = nullptr;
};

Binding *bindingOf(const QLabel *view, bool create) {
  // Binding has no Q_OBJECT macro, so the search is for a QObject of that name, and the cast
  // relies on no other direct child of the label using it.
  auto *b =
      static_cast<Binding *>(view->findChild<QObject *>(kBindingName, Qt::FindDirectChildrenOnly));
  if (!b && create)
    b = new Binding(const_cast<QLabel *>(view));
  return b;
}

} // namespace

namespace WebImageView {

void setImageURL(QLabel *view, const QUrl &url) {
  setImageURL_andFileNameName(view, url, url.toString(QUrl::FullyEncoded));
}

void setImageURL_andFileNameName(QLabel *view, const QUrl &url, const QString &key) {
  if (view)
    bindingOf(view, true)->load(url, key);
}

void cancelWebImageLoad(QLabel *view) {
  if (Binding *b = view ? bindingOf(view, false) : nullptr)
    b->cancel();
}

QUrl imageURL(const QLabel *view) {
  const Binding *b = view ? bindingOf(view, false) : nullptr;
  return b ? b->url() : QUrl();
}

} // namespace WebImageView
