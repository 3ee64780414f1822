// The web image cache: the disk cache's limits, and loads against the
// stand-in service (cache hits make no request; error pages and non-images
// are not kept; keys are addresses, not file names).
#include "GalleryStandin.h"

#include "gallery/cache/ImageLoader.h"
#include "gallery/cache/PreviewLoader.h"
#include "gallery/cache/QWFileCacheManager.h"
#include "gallery/cache/QWWebImageDownloadRequest.h"
#include "gallery/cache/WebImageView.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>

using namespace gallery_test;
using testing_support::waitUntil;

namespace {

// ---------------------------------------------------------------- disk cache

void makeFile(const QString &path, qint64 size, const QDateTime &when) {
  // Each ASSERT here leaves only this helper on failure, so the calling test carries on and its
  // own checks must notice a missing file.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_TRUE(f.resize(size)); // sparse: the size counts, not the disk
  f.close();
  // setFileTime needs an open file. ReadWrite keeps the length just given, where a second
  // WriteOnly open would truncate the file to zero. The time is set last so that no later resize
  // replaces it.
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

TEST(QWFileCacheManager, TrimsA250MBFolderToTheLimitOldestFirst) {
  QTemporaryDir dir;
  // One clock reading serves all the files, so their order is exact: f00 is 3600 seconds old and
  // f49 is 3110, which leaves the entry stored below as the newest.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // 50 files of 5 MB, the oldest first.
  for (int i = 0; i < 50; ++i)
    makeFile(dir.filePath(QStringLiteral("f%1").arg(i, 2, 10, QChar('0'))), 5000000,
             now.addSecs(-3600 + i * 10));
  ASSERT_EQ(QWFileCacheManager::folderSizeOfPath(dir.path()), 250000000);
  QWFileCacheManager cache(dir.path(), QWFileCacheManager::kDefaultMaxCacheBytes, 0);
  EXPECT_TRUE(cache.storeData_forKey("x", "k"));
  // The stored byte counts too: 40 large files plus it make 200,000,001 and break this bound,
  // while 39 make 195,000,001 and meet both. The lower bound catches trimming that deletes far
  // more than it must.
  EXPECT_LE(cache.currentCacheSize(), 200000000);
  EXPECT_GT(cache.currentCacheSize(), 190000000);
  EXPECT_FALSE(QFile::exists(dir.filePath("f00")));
  EXPECT_TRUE(QFile::exists(dir.filePath("f49")));
  EXPECT_TRUE(cache.cacheDataExistForKey("k"));
}

TEST(QWFileCacheManager, KeysAreMD5NamedAndExpiredFilesGoAtCreation) {
  QTemporaryDir dir;
  {
    QWFileCacheManager cache(dir.path());
    EXPECT_TRUE(cache.storeData_forKey("bytes", "https://h/p/1"));
    EXPECT_EQ(QFileInfo(cache.pathForKey("https://h/p/1")).fileName(),
              QWFileCacheManager::md5("https://h/p/1"));
    EXPECT_EQ(cache.dataForKey("https://h/p/1"), QByteArray("bytes"));
    // A miss is an empty optional, which keeps an absent entry distinct from one stored with no
    // bytes.
    EXPECT_FALSE(cache.dataForKey("other").has_value());
    EXPECT_EQ(QWFileCacheManager::md5(""), "D41D8CD98F00B204E9800998ECF8427E");
  }
  // 604801 seconds is seven days and one second. Both old files are made after the first manager
  // is gone, so only the creation of the next one can remove them.
  makeFile(dir.filePath("old"), 10, QDateTime::currentDateTimeUtc().addSecs(-604801));
  // Far older than the file above, yet it has to survive: the sweep passes over this dot file
  // whatever its age.
  makeFile(dir.filePath(".DS_Store"), 10, QDateTime::currentDateTimeUtc().addSecs(-9999999));
  QWFileCacheManager again(dir.path());
  EXPECT_FALSE(QFile::exists(dir.filePath("old")));
  EXPECT_TRUE(QFile::exists(dir.filePath(".DS_Store")));
  // The entry written by the first manager is found by the second, so entries live in the folder
  // and not in the object.
  EXPECT_TRUE(again.cacheDataExistForKey("https://h/p/1"));
}

// ---------------------------------------------------------------- network

class ImageCacheStandin : public GalleryStandin {
protected:
  // The preview address of an upload, as the file list gives it.
  QUrl previewUrl(qint64 id) {
    FileManager *files = FileManager::sharedInstance();
    // The list is fetched only for an id not yet known, so a repeated call adds no traffic to the
    // request counts.
    if (!files->fileWithId(id)) {
      bool done = false;
      QObject context;
      // The observer is in place before the list is requested, so the notice can't be missed. Its
      // lambda refers to the local done, and context, declared after done, is destroyed before it.
      platform::NotificationCenter::defaultCenter().addObserver(
          ServiceNames::kFileListUpdated, nullptr,
          [&](const platform::Notification &) { done = true; }, &context);
      p->getFileList();
      EXPECT_TRUE(waitUntil([&] { return done; }));
    }
    const FilesPtr r = files->fileWithId(id);
    // An id still unknown after the refresh gives an invalid QUrl, which a caller can test with
    // isValid().
    return r ? QUrl(r->m_previewURL) : QUrl();
  }
  static int requestsOn(const QUrl &url) { return int(requestsTo(url.path()).size()); }
};

// Records what a request reports to its delegate. Outcomes are counted rather than flagged so that
// a repeated callback shows up; fromCache and data describe the latest success only.
class Receiver : public QObject, public QWWebImageDownloadRequestDelegate {
public:
  int successes = 0, failures = 0;
  bool fromCache = false;
  QByteArray data;
  void qwWebImageDownloadRequest_downloadSuccessedWithData_isFromCache(QWWebImageDownloadRequest *,
                                                                       const QByteArray &d,
                                                                       bool cached) override {
    ++successes;
    fromCache = cached;
    data = d;
  }
  void qwWebImageDownloadRequest_failedWithError(QWWebImageDownloadRequest *,
                                                 const QString &) override {
    ++failures;
  }
};

TEST_F(ImageCacheStandin, TheSecondLoadComesFromTheDiskWithoutARequest) {
  const qint64 id = upload("red.png", png(Qt::red));
  const QUrl url = previewUrl(id);
  ASSERT_TRUE(url.isValid());
  // Drops the upload and listing traffic, so the counts below cover image loads alone.
  server->clearRequests();
  QLabel view;
  view.resize(64, 48);
  WebImageView::setImageURL(&view, url);
  ASSERT_TRUE(waitUntil([&] { return !view.pixmap().isNull(); }));
  EXPECT_EQ(requestsOn(url), 1);
  QLabel second;
  WebImageView::setImageURL(&second, url);
  // There is no wait before this check: the event loop has not run since the call, so the picture
  // must have been set inside setImageURL itself.
  EXPECT_FALSE(second.pixmap().isNull()); // answered at once, from the disk
  EXPECT_EQ(requestsOn(url), 1);
}

TEST_F(ImageCacheStandin, ErrorPagesAndNonImagesAreNotCached) {
  struct Case {
    const char *name;
    int status;
    QByteArray body;
    const char *contentType;
  };
  // The third case answers 200, so the status alone can't reject it; the body has to be recognised
  // as no picture.
  const Case cases[] = {
      {"error page", 404, "<html>Not found</html>", "text/html"},
      {"server error", 500, "oops", "text/plain"},
      {"not a picture", 200, "<html>login</html>", "text/html"},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Every case uploads its own file (e0.png, e1.png, e2.png), so a picture cached by one case
    // can't answer the next.
    const qint64 id = upload(QStringLiteral("e%1.png").arg(n++), png(Qt::blue));
    const QUrl url = previewUrl(id);
    testing_support::Fault f;
    f.status = c.status;
    f.body = c.body;
    f.contentType = c.contentType;
    // The fault has to be used up by the first request, because the retry below goes to the same
    // path and expects the real picture.
    server->injectFault(url.path(), f);
    Receiver receiver;
    {
      QWWebImageDownloadRequest request(url);
      request.setDelegate(&receiver);
      request.start();
      // Waits for either outcome, so an unwanted success ends the wait at once and fails the count
      // below instead of timing out.
      ASSERT_TRUE(waitUntil([&] { return receiver.failures + receiver.successes > 0; }));
    }
    EXPECT_EQ(receiver.failures, 1);
    EXPECT_FALSE(QWWebImageDownloadRequest::fileCacheManagerInstance()->cacheDataExistForKey(
        url.toString(QUrl::FullyEncoded)));
    // The next load asks the server again, and now gets the picture.
    QWWebImageDownloadRequest again(url);
    again.setDelegate(&receiver);
    again.start();
    ASSERT_TRUE(waitUntil([&] { return receiver.successes > 0; }));
    EXPECT_FALSE(receiver.fromCache);
    receiver.successes = 0;
    receiver.failures = 0;
  }
}

TEST_F(ImageCacheStandin, TwoFilesWithOneNameShowTheirOwnPreviews) {
  const qint64 red = upload("same.png", png(Qt::red));
  const qint64 blue = upload("same.png", png(Qt::blue));
  const QUrl redUrl = previewUrl(red);
  const QUrl blueUrl = previewUrl(blue);
  // The rest of the test relies on this: equal addresses would make one key for both files.
  ASSERT_NE(redUrl, blueUrl);
  PreviewLoader loader(QSize(64, 64));
  QStringList ready;
  QObject::connect(&loader, &PreviewLoader::previewReady,
                   [&](const QString &key) { ready << key; });
  // These first calls only start the loads and their return values are ignored; the images are
  // taken by the second calls, after both keys were announced.
  loader.preview(redUrl.toString(), redUrl);
  loader.preview(blueUrl.toString(), blueUrl);
  ASSERT_TRUE(waitUntil([&] { return ready.size() == 2; }));
  const QImage r = loader.preview(redUrl.toString(), redUrl);
  const QImage b = loader.preview(blueUrl.toString(), blueUrl);
  EXPECT_EQ(QColor(r.pixel(5, 5)), QColor(Qt::red));
  EXPECT_EQ(QColor(b.pixel(5, 5)), QColor(Qt::blue));
}

TEST_F(ImageCacheStandin, ImageLoaderShowsOnlyTheAddressAskedLast) {
  // The cache is shared by all ImageLoader objects, and an entry left under "slow" or "fast" would
  // answer without a request.
  ImageLoader::clearCache();
  const QUrl slow = previewUrl(upload("slow.png", png(Qt::red)));
  const QUrl fast = previewUrl(upload("fast.png", png(Qt::green)));
  testing_support::Fault delay;
  // Makes the address asked first arrive last, the order in which a late answer could replace the
  // newer picture.
  delay.delayMs = 600;
  server->injectFault(slow.path(), delay);
  ImageLoader view;
  view.loadImageWithUrl(slow.toString(), "slow");
  view.loadImageWithUrl(fast.toString(), "fast");
  // Waiting for the slow picture matters: green is checked only once red has arrived and had its
  // chance to overwrite it. The late answer is still cached under its key.
  ASSERT_TRUE(waitUntil([&] { return ImageLoader::isCached("slow"); }));
  ASSERT_TRUE(ImageLoader::isCached("fast"));
  EXPECT_EQ(QColor(view.pixmap().toImage().pixel(2, 2)), QColor(Qt::green));
  // A cached key shows at once without a request, whatever the address.
  server->clearRequests();
  ImageLoader other;
  // The .invalid domain never resolves, so red can come only from the entry under "slow".
  other.loadImageWithUrl("https://unused.invalid/x.png", "slow");
  EXPECT_EQ(QColor(other.pixmap().toImage().pixel(2, 2)), QColor(Qt::red));
  EXPECT_TRUE(server->requests().isEmpty());
  // Not an address: nothing changes.
  other.loadImageWithUrl("::not a url", "none");
  // The address of the cached load was recorded although it was never fetched, and the rejected
  // call left it in place.
  EXPECT_EQ(other.imageURL(), std::optional<QUrl>(QUrl("https://unused.invalid/x.png")));
}

} // namespace
