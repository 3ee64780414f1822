#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

namespace platform::http {
class HttpTransfer;
struct HttpResult;
} // namespace platform::http

class AttachmentDownloaderDelegate {
public:
  virtual ~AttachmentDownloaderDelegate() = default;
  virtual void updateDownloadProgress(float percent) = 0;
  virtual void didFinishDownload() = 0;
  // reason: what went wrong, for the user; empty when nothing more is known
  // than that the download failed.
  virtual void didDownloadFailed(const QString &reason) = 0;
};

// Fetches one stored file into the download folder; starts at once and
// deletes itself after the last callback.
class AttachmentDownloader : public QObject {
  Q_OBJECT
public:
  AttachmentDownloader(qint64 attachmentId, const QUrl &url, double size, const QString &fileName,
                       const QString &downloadPath, AttachmentDownloaderDelegate *delegate);
  ~AttachmentDownloader() override;

  qint64 iAttachmentID = 0;
  QString iDestination; // empty when the name could not be made safe
  double iFileSize = 0;
  double iCurrentDownloadedSize = 0;
  AttachmentDownloaderDelegate *delegate = nullptr;

  // A file name reduced to a safe base name ("" when nothing usable is left).
  static QString safeBaseName(const QString &name);
  // The destination inside folder for a server-supplied name and id.
  // The most a download may bring for a file the record gives this size.
  static qint64 sizeCap(double recordedSize);
  static QString destinationFor(const QString &folder, const QString &fileName, qint64 id,
                                bool defaultFolder);

private:
  void onProgress(qint64 received);
  void onFinished(const platform::http::HttpResult &result);
  void fail(const QString &reason = {});

  platform::http::HttpTransfer *transfer_ = nullptr;
  int status_ = 0;
  bool failed_ = false;
};
