#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

class AttachmentDownloaderDelegate {
public:
  virtual ~AttachmentDownloaderDelegate() = default;
  virtual void updateDownloadProgress(float percent) = 0;
  virtual void didFinishDownload() = 0;
  virtual void didDownloadFailed() = 0;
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
  static QString destinationFor(const QString &folder, const QString &fileName, qint64 id,
                                bool defaultFolder);

private:
  void onData();
  void onFinished();
  void fail();

  QNetworkAccessManager *manager_ = nullptr;
  QNetworkReply *reply_ = nullptr;
  QSaveFile *file_ = nullptr;
  bool failed_ = false;
};
