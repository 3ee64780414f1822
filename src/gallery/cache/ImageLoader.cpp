/*
 * Shows pictures from web addresses in a label and shares the fetched ones through one cache. A
 * load first notes the wanted address, then uses the cache or starts a fetch that lives on its own
 * and deletes itself when it ends.
 */
#include "gallery/cache/ImageLoader.h"

#include "service/net/QWHTTPRequest.h"

#include <QCache>
#include <QImage>
#include <QPixmap>

namespace {

QCache<QString, QImage> &pictureCache() {
  // The limit is 64 MiB, and each insert has to give its cost in KiB.
  static QCache<QString, QImage> cache(64 * 1024); // KiB of pixels
  return cache;
}

// Ends one fetch: the picture goes to the cache, and to the view when the
// view still wants that address.
class Fetch : public QObject, public QWHTTPRequestDelegate {
public:
  // The request is a child of the fetch and goes with it. The fetch has no parent, so it can
  // finish and fill the cache after the view is gone.
  Fetch(ImageLoader *view, const QUrl &url, const QString &key)
      : view_(view), url_(url), key_(key) {
    URLRequest request;
    request.request.setUrl(url);
    http_ = new QWHTTPRequest(std::move(request), this);
    http_->setDelegate(this);
  }
  void start() { http_->start(); }
  void qwHTTPRequestFinished(QWHTTPRequest *request) override {
    const int status = request->responseStatusCode();
    QImage image;
    if (status >= 200 && status < 300)
      image.loadFromData(request->responseData().value_or(QByteArray()));
    if (!image.isNull()) {
      // The cache owns this copy and may drop it at once if it is too large, so the view is given
      // the local image. The cost is at least 1, even for pictures under 1 KiB.
      pictureCache().insert(key_, new QImage(image),
                            std::max<qsizetype>(1, image.sizeInBytes() / 1024));
      if (view_ && view_->imageURL() == std::optional<QUrl>(url_))
        view_->setPixmap(QPixmap::fromImage(image));
    }
    deleteLater();
  }
  void qwHTTPRequestFailed_error(QWHTTPRequest *, const ServiceError &error) override {
    qInfo("%s", qPrintable(error.description));
    deleteLater();
  }

private:
  QPointer<ImageLoader> view_;
  QUrl url_;
  QString key_;
  QWHTTPRequest *http_;
};

} // namespace

ImageLoader::ImageLoader(QWidget *parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
}

ImageLoader::~ImageLoader() = default;

bool ImageLoader::isCached(const QString &key) {
  return pictureCache().contains(key);
}

void ImageLoader::clearCache() {
  pictureCache().clear();
}

void ImageLoader::loadImageWithUrl(const QString &urlText, const QString &key) {
  const QUrl url(urlText, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative())
    return;
  // Set before the cache lookup, so that an older fetch still running no longer matches and cannot
  // replace the picture.
  imageURL_ = url;
  if (const QImage *cached = pictureCache().object(key)) {
    setPixmap(QPixmap::fromImage(*cached));
    return;
  }
  (new Fetch(this, url, key))->start();
}
