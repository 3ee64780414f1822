/*
 * Delivers small previews by key, from memory, from the file cache or by download. A missing key
 * is queued, pump takes its bytes from the cached file or a request, a pool thread decodes them,
 * and decoded stores the result on the loader's own thread. wanted_ holds a key from queueing to
 * its end, and failed_ stops further tries until clear.
 */
#include "gallery/cache/PreviewLoader.h"

#include "gallery/cache/QWFileCacheManager.h"
#include "gallery/cache/QWWebImageDownloadRequest.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {

// Hands a download's outcome to the loader.
class DownloadReceiver : public QObject, public QWWebImageDownloadRequestDelegate {
public:
  using Done = std::function<void(const QByteArray *data)>;
  // The callback gets null for a failure. The data pointer belongs to the caller and is good only
  // during the call.
  DownloadReceiver(QObject *parent, Done done) : QObject(parent), done_(std::move(done)) {}
  void qwWebImageDownloadRequest_downloadSuccessedWithData_isFromCache(QWWebImageDownloadRequest *,
                                                                       const QByteArray &data,
                                                                       bool) override {
    done_(&data);
  }
  void qwWebImageDownloadRequest_failedWithError(QWWebImageDownloadRequest *,
                                                 const QString &) override {
    done_(nullptr);
  }

private:
  Done done_;
};

} // namespace

PreviewLoader::PreviewLoader(const QSize &box, QObject *parent)
    : QObject(parent), box_(box), images_(48 * 1024) /* KiB of decoded pixels */ {
  // One thread is left free, within 1 to 4: 8 ideal threads give 4, and 2 or 1 give 1.
  pool_.setMaxThreadCount(std::max(1, std::min(4, QThread::idealThreadCount() - 1)));
}

// Running tasks use the loader, so it must not go before the pool is done.
PreviewLoader::~PreviewLoader() {
  for (QWWebImageDownloadRequest *r : std::as_const(downloads_))
    r->cancel();
  pool_.waitForDone();
}

void PreviewLoader::waitForDecoding() {
  pool_.waitForDone();
}

void PreviewLoader::clear() {
  images_.clear();
  failed_.clear();
}

// Runs on pool threads and uses only its arguments. Data that can't be read gives a null image.
QImage PreviewLoader::decode(const QByteArray &data, const QSize &box) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize full = reader.size();
  if (full.isValid() && (full.width() > box.width() || full.height() > box.height()))
    reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
  QImage image = reader.read();
  if (image.isNull())
    return {};
  // Rotation is applied after the scaled read, and some formats don't tell their size beforehand.
  // With a 200 x 100 box, a 400 x 200 picture is read as 200 x 100, turned to 100 x 200, and
  // reduced here to 50 x 100.
  if (image.width() > box.width() || image.height() > box.height())
    image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Returns at once; a null image means not ready, failed or no key. Cells can ask repeatedly, since
// a waiting or failed key isn't queued again.
QImage PreviewLoader::preview(const QString &key, const QUrl &url) {
  if (key.isEmpty())
    return {};
  if (QImage *image = images_.object(key))
    return *image;
  if (wanted_.contains(key) || failed_.contains(key))
    return {};
  wanted_.insert(key);
  queue_.append({key, url});
  pump();
  return {};
}

void PreviewLoader::pump() {
  if (pumping_)
    return; // a download that failed at once: the running pass goes on
  pumping_ = true;
  QWFileCacheManager *cache = QWWebImageDownloadRequest::fileCacheManagerInstance();
  // Newest first: the cells the user looks at now.
  for (int i = int(queue_.size()) - 1; i >= 0; i = std::min(i - 1, int(queue_.size()) - 1)) {
    // Copied because removeAt destroys the queue's own entry.
    const Job job = queue_.at(i);
    // Files already on disk need no download slot, so the pass goes on through older jobs even
    // when all slots are taken.
    if (cache->cacheDataExistForKey(job.key)) {
      queue_.removeAt(i);
      decodeLater(job.key, QByteArray(), cache->pathForKey(job.key));
    } else if (downloads_.size() < maxDownloads_) {
      queue_.removeAt(i);
      auto *request = new QWWebImageDownloadRequest(job.url, job.key, this);
      auto *receiver =
          new DownloadReceiver(request, [this, key = job.key, request](const QByteArray *data) {
            // The slot is freed before pump runs again, so a waiting job can use it. On success
            // the key stays in wanted_ until it is decoded.
            downloads_.remove(key);
            request->deleteLater();
            if (data)
              decodeLater(key, *data, QString());
            else {
              wanted_.remove(key);
              failed_.insert(key);
            }
            pump();
          });
      request->setDelegate(receiver);
      // Registered before start, because a request that fails at once would otherwise be added
      // after its removal and keep its slot.
      downloads_.insert(job.key, request);
      request->start();
    }
  }
  pumping_ = false;
}

void PreviewLoader::decodeLater(const QString &key, const QByteArray &data, const QString &path) {
  ++decoding_;
  const QSize box = box_;
  // The destructor waits for the pool, so the loader outlives every task.
  pool_.start([this, key, data, path, box] {
    QByteArray bytes = data;
    // A path means the bytes come from the cached file, read here off the loader's thread. If it
    // can't be opened the bytes stay empty and the key ends as failed.
    if (!path.isEmpty()) {
      QFile file(path);
      if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    }
    const QImage image = decode(bytes, box);
    // Queued to the loader's thread, so the cache and key sets need no lock.
    QMetaObject::invokeMethod(
        this, [this, key, image] { decoded(key, image); }, Qt::QueuedConnection);
  });
}

void PreviewLoader::decoded(const QString &key, const QImage &image) {
  --decoding_;
  wanted_.remove(key);
  // A speck (a service's stand-in picture for files without a preview)
  // shows the cell's placeholder instead of a grey block.
  if (image.isNull() || (image.width() < 8 && image.height() < 8)) {
    failed_.insert(key);
    emit previewReady(key);
    return;
  }
  images_.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
  emit previewReady(key);
}
