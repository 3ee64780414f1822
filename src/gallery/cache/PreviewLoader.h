#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QThreadPool>
#include <QUrl>

class QWWebImageDownloadRequest;

// The gallery's previews: bytes from the image cache (disk, else network)
// decoded and scaled on worker threads, kept decoded in memory for the
// cells on screen. The newest request is served first; at most a few
// downloads run at once. Main thread, apart from the decoding.
class PreviewLoader : public QObject {
  Q_OBJECT
public:
  explicit PreviewLoader(const QSize &box, QObject *parent = nullptr);
  ~PreviewLoader() override;

  // The decoded preview when it is ready; otherwise starts loading it (once)
  // and answers a null image. The key names the preview (its address, or
  // the file's id), never a file name.
  QImage preview(const QString &key, const QUrl &url);
  bool hasFailed(const QString &key) const { return failed_.contains(key); }
  int pendingCount() const { return int(queue_.size() + downloads_.size() + decoding_); }
  void setMaxDownloads(int n) { maxDownloads_ = n; }
  // Forgets the decoded previews and the failures (not the disk cache).
  void clear();
  // Waits for the worker threads (tests, shutdown).
  void waitForDecoding();

  // Reads and scales an image to fit the box (worker threads).
  static QImage decode(const QByteArray &data, const QSize &box);

signals:
  void previewReady(const QString &key);

private:
  struct Job {
    QString key;
    QUrl url;
  };
  void pump();
  void decodeLater(const QString &key, const QByteArray &data, const QString &path);
  void decoded(const QString &key, const QImage &image);

  QSize box_;
  QCache<QString, QImage> images_;
  QSet<QString> wanted_; // queued, downloading or decoding
  QSet<QString> failed_;
  QList<Job> queue_;
  QHash<QString, QWWebImageDownloadRequest *> downloads_;
  int decoding_ = 0;
  int maxDownloads_ = 6;
  bool pumping_ = false;
  QThreadPool pool_;
};
