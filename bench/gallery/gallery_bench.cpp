// The gallery with 5,000 uploads over 100 days, previews already in the
// disk cache (as after a first visit): how long until the window first
// paints and until the visible previews show, the time of each frame while
// scrolling through everything, and the process's memory. Prints figures;
// asserts nothing.
#include "gallery/FileManager.h"
#include "gallery/GalleryWindowController.h"
#include "gallery/cache/PreviewLoader.h"
#include "gallery/cache/QWFileCacheManager.h"
#include "gallery/cache/QWWebImageDownloadRequest.h"
#include "gallery/view/GalleryCollectionView.h"
#include "platform/Keychain.h"
#include "support/InMemoryKeychain.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

long rssKiB() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

QByteArray preview(int hue) {
  QImage image(290, 200, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 290, 200);
  g.setColorAt(0, QColor::fromHsv(hue, 160, 250));
  g.setColorAt(1, QColor::fromHsv((hue + 90) % 360, 220, 150));
  p.fillRect(image.rect(), g);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 85);
  return bytes;
}

class PaintClock : public QObject {
public:
  QElapsedTimer *clock;
  qint64 firstPaintMs = -1;
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint && firstPaintMs < 0)
      firstPaintMs = clock->elapsed();
    return false;
  }
};

double percentile(std::vector<double> v, double p) {
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  return v[size_t(std::min<double>(v.size() - 1, p * (v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char **argv) {
  QTemporaryDir home;
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::Keychain::setShared(std::make_unique<platform::InMemoryKeychain>());
  const int kRecords = 5000;

  // Previews in the disk cache, under the addresses the list gives.
  QList<QByteArray> blobs;
  for (int i = 0; i < 24; ++i)
    blobs << preview(i * 15);
  QWFileCacheManager *cache = QWWebImageDownloadRequest::fileCacheManagerInstance();
  QVariantList list;
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  for (int i = 0; i < kRecords; ++i) {
    const QString url = QStringLiteral("https://bench.invalid/p/%1/preview").arg(i);
    cache->storeData_forKey(blobs[i % blobs.size()], url);
    list << QVariantMap{{"id", i + 1},
                        {"filename", QStringLiteral("capture_%1.png").arg(i + 1)},
                        {"doc_type", i % 17 == 0 ? 6 : 4},
                        {"updated_at", now - qint64(i) * 1700},
                        {"size", 20000},
                        {"tags", i % 3 == 0 ? QStringLiteral("work,trip") : QString()},
                        {"preview_url2", url},
                        {"storage_url", "https://bench.invalid/f"},
                        {"public_link", "https://bench.invalid/s"}};
  }
  const long rssBefore = rssKiB();
  FileManager files;
  files.setPageRequester([](qint64, qint64, bool) {});
  QElapsedTimer modelClock;
  modelClock.start();
  files.pageAnswered("4,6", 1);
  files.setTotalCount(kRecords);
  files.processResponseFilesArray(list);
  const qint64 modelMs = modelClock.elapsed();

  QElapsedTimer clock;
  clock.start();
  GalleryWindowController window(nullptr, &files);
  window.resize(1000, 680);
  PaintClock paints;
  paints.clock = &clock;
  window.collectionView()->viewport()->installEventFilter(&paints);
  window.show();
  while (paints.firstPaintMs < 0 && clock.elapsed() < 10000)
    app.processEvents();
  const qint64 firstPaint = paints.firstPaintMs;
  PreviewLoader *loader = window.previewLoader();
  while (loader->pendingCount() > 0 && clock.elapsed() < 20000)
    app.processEvents(QEventLoop::AllEvents, 5);
  window.collectionView()->viewport()->repaint();
  const qint64 previewsShown = clock.elapsed();
  const long rssFirst = rssKiB();

  // Scroll through everything, 120 px a frame, painting each frame.
  QScrollBar *bar = window.collectionView()->verticalScrollBar();
  // A frame: the scroll step and the grid's paint (what the main thread
  // does for one scroll event); between frames the decoded previews that
  // arrived are handed in, timed apart.
  std::vector<double> frames, between;
  QElapsedTimer frame;
  for (int y = 0; y <= bar->maximum(); y += 120) {
    frame.start();
    bar->setValue(y);
    window.collectionView()->viewport()->repaint();
    frames.push_back(frame.nsecsElapsed() / 1e6);
    frame.start();
    app.processEvents();
    between.push_back(frame.nsecsElapsed() / 1e6);
  }
  while (loader->pendingCount() > 0)
    app.processEvents(QEventLoop::AllEvents, 5);
  const long rssScrolled = rssKiB();

  std::printf("gallery bench: %d records in %d days, %lld rows of content\n", kRecords,
              int(files.getMediaFiles().size()), (long long)bar->maximum());
  std::printf("  file model (5,000 records filed and sorted): %lld ms\n", (long long)modelMs);
  std::printf("  time to first paint:        %lld ms\n", (long long)firstPaint);
  std::printf("  visible previews shown:     %lld ms\n", (long long)previewsShown);
  std::printf("  scroll frames: %zu, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", frames.size(),
              percentile(frames, 0.5), percentile(frames, 0.99),
              frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end()));
  std::printf("  events between frames (previews arriving, repaints): p50 %.2f ms, p99 %.2f ms\n",
              percentile(between, 0.5), percentile(between, 0.99));
  std::printf("  memory (RSS): before %ld KiB, first paint %ld KiB (+%ld), after scrolling "
              "all %ld KiB (+%ld)\n",
              rssBefore, rssFirst, rssFirst - rssBefore, rssScrolled, rssScrolled - rssBefore);
  platform::Keychain::setShared(nullptr);
  return 0;
}
