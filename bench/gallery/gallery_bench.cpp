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

#include <QListView>
#include <QStandardItemModel>

#include "BenchStats.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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

// The reference: a plain Qt icon grid of as many items, the same size,
// scrolled the same way (the floor any list of 5,000 items pays).
struct PlainGrid {
  QStandardItemModel model;
  QListView view;
  explicit PlainGrid(int items) {
    QPixmap icon(290, 200);
    icon.fill(QColor(120, 160, 220));
    const QIcon shared(icon);
    for (int i = 0; i < items; ++i)
      model.appendRow(new QStandardItem(shared, QStringLiteral("capture_%1.png").arg(i + 1)));
    view.setViewMode(QListView::IconMode);
    view.setIconSize(QSize(290, 200));
    view.setGridSize(QSize(310, 250));
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(1000, 680);
    view.show();
  }
};

// Main-thread CPU of each frame: the scroll step and the paint it causes.
std::vector<double> scrollThrough(QAbstractScrollArea *area, std::vector<double> *between) {
  std::vector<double> frames;
  QScrollBar *bar = area->verticalScrollBar();
  for (int y = 0; y <= bar->maximum(); y += 120) {
    double start = threadCpuMs();
    bar->setValue(y);
    area->viewport()->repaint();
    frames.push_back(threadCpuMs() - start);
    start = threadCpuMs();
    QCoreApplication::processEvents();
    if (between)
      between->push_back(threadCpuMs() - start);
  }
  return frames;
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

  // Scroll through everything, 120 px a frame, painting each frame, in
  // rounds alternating with the plain grid. A frame is the scroll step and
  // the grid's paint (what the main thread does for one scroll event);
  // between frames the decoded previews that arrived are handed in, timed
  // apart. The first round loads the previews as it goes.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  PlainGrid plain(kRecords);
  std::vector<double> frames, between, plainFrames;
  for (int round = 0; round < rounds; ++round) {
    const std::vector<double> k = scrollThrough(window.collectionView(), &between);
    frames.insert(frames.end(), k.begin(), k.end());
    const std::vector<double> r = scrollThrough(&plain.view, nullptr);
    plainFrames.insert(plainFrames.end(), r.begin(), r.end());
  }
  QScrollBar *bar = window.collectionView()->verticalScrollBar();
  while (loader->pendingCount() > 0)
    app.processEvents(QEventLoop::AllEvents, 5);
  const long rssScrolled = rssKiB();

  std::printf("gallery bench: %d records in %d days, %lld rows of content\n", kRecords,
              int(files.getMediaFiles().size()), (long long)bar->maximum());
  std::printf("  file model (5,000 records filed and sorted): %lld ms\n", (long long)modelMs);
  std::printf("  time to first paint:        %lld ms\n", (long long)firstPaint);
  std::printf("  visible previews shown:     %lld ms\n", (long long)previewsShown);
  std::printf("  scroll frames (main-thread CPU), %d rounds alternating with a plain Qt grid:\n",
              rounds);
  reportPair("  scroll frame p50", "ms", percentile(frames, 0.5), percentile(plainFrames, 0.5),
             Goal::Below, 8);
  reportPair("  scroll frame p99", "ms", percentile(frames, 0.99), percentile(plainFrames, 0.99),
             Goal::Below, 8);
  std::printf("  events between frames (previews arriving, repaints): p50 %.2f ms, p99 %.2f ms\n",
              percentile(between, 0.5), percentile(between, 0.99));
  // What was shown: every preview asked for came in and the last frame
  // reached the grid's end (frames step 120 px).
  const bool shownAll = loader->pendingCount() == 0 && bar->value() > bar->maximum() - 120;
  std::printf("  check: previews all loaded and the grid scrolled to its end: %s\n",
              shownAll ? "yes" : "NO");
  std::printf("  memory (RSS): before %ld KiB, first paint %ld KiB (+%ld), after scrolling "
              "all %ld KiB (+%ld)\n",
              rssBefore, rssFirst, rssFirst - rssBefore, rssScrolled, rssScrolled - rssBefore);
  platform::Keychain::setShared(nullptr);
  return shownAll ? 0 : 1;
}
