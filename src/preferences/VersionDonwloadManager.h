#pragma once

#include "preferences/UpdateSignature.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace platform::http {
class HttpTransfer;
struct HttpResult;
} // namespace platform::http

// Told about one installer download, on the main thread, in this order:
// progress while it arrives, then complete or failed.
class VersionDownloaderDelegate {
public:
  virtual ~VersionDownloaderDelegate() = default;
  // Percentage of the announced length (0 to 100); not sent when the server
  // announces no length.
  virtual void downloadCompletion(float percentage) { Q_UNUSED(percentage); }
  // The verified installer lies at path. It is never opened or run here.
  virtual void downloadComplete(const QString &path) = 0;
  virtual void downloadFailed(const QString &error) { Q_UNUSED(error); }
};

// Downloads an installer into the download folder: only over https from the
// update host. The detached signature (<url>.sig, UpdateSignature) comes
// first: it must hold under the update public key and name the version the
// check announced. The installer then streams to a file, never past the
// signed size, and is kept, under a safe base name of the address, only
// when its size and digest are the signed ones. It is never opened or run.
// The manager lives until its download ends; the caller keeps no reference.
class VersionDonwloadManager : public QObject {
  Q_OBJECT
public:
  // Starts the download. A delegate that is a QObject is not told after it
  // is gone.
  // `version` is the version the update check announced.
  static VersionDonwloadManager *initWithUrl_andDelegate(const QUrl &url,
                                                         VersionDownloaderDelegate *delegate,
                                                         const QString &version);

  QUrl requestUrl() const { return requestUrl_; }
  QString destinationFilePath() const { return destinationFilePath_; }
  double iCurrentDownloadedSize() const { return received_; }
  double iFileSize() const { return total_; }
  void stopDownload();

  // The file name an installer address is saved under: the last part of
  // its path when that is a plain file name (letters, digits, ".", "_",
  // "-", "+"; not starting with "."), otherwise "Korvel-update".
  static QString safeFileName(const QUrl &url);
  // Percentage of total for received bytes, at most 100; -1 when the total
  // is unknown.
  static float percentage(qint64 received, qint64 total);

private:
  VersionDonwloadManager(const QUrl &url, VersionDownloaderDelegate *delegate, QString version);
  ~VersionDonwloadManager() override;
  void start();
  void signatureArrived(const platform::http::HttpResult &result);
  void packageArrived(const platform::http::HttpResult &result);
  void finish(const QString &error);
  void dropTransfer();
  void progress(qint64 received, qint64 total);

  QUrl requestUrl_;
  QString version_;
  std::optional<UpdateSignature::SignedUpdate> signed_;
  VersionDownloaderDelegate *delegate_;
  QPointer<QObject> delegateGuard_;
  bool delegateIsObject_ = false;
  QString destinationFilePath_;
  QString partPath_;
  double received_ = 0;
  double total_ = 0;
  std::unique_ptr<platform::http::HttpTransfer> transfer_;
};
