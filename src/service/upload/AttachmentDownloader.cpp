#include "service/upload/AttachmentDownloader.h"

#include "platform/Dispatch.h"
#include "platform/http/Redirects.h"
#include "platform/http/SyncHttp.h"
#include "platform/http/Tls.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceLog.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>
#include <QUrlQuery>

QString AttachmentDownloader::safeBaseName(const QString &name) {
  QString base = name;
  base.replace('\\', '/');
  base = base.section('/', -1); // the last component only
  QString out;
  for (QChar c : base)
    if (c.unicode() >= 0x20 && c != QChar(0x7f))
      out += c;
  while (out.startsWith('.'))
    out.remove(0, 1);
  return out.trimmed();
}

QString AttachmentDownloader::destinationFor(const QString &folder, const QString &fileName,
                                             qint64 id, bool defaultFolder) {
  const QString safe = safeBaseName(fileName);
  QStringList pieces = safe.split('.');
  const QString ext = pieces.size() > 1 ? pieces.last() : QString();
  if (pieces.size() > 1)
    pieces.removeLast();
  else
    pieces.clear(); // no "." : no base name, no extension
  const QString base = pieces.join(QString());
  QString path;
  if (defaultFolder)
    path = QDir(folder).filePath(QStringLiteral("%1_%2.%3").arg(base).arg(id).arg(ext));
  else
    path = folder + '.' + ext;
  // The result must stay inside the folder it was meant for.
  const QString parent = QFileInfo(path).absolutePath();
  const QString expected = defaultFolder ? QDir(folder).absolutePath()
                                         : QFileInfo(folder).absolutePath();
  if (QDir::cleanPath(parent) != QDir::cleanPath(expected))
    return {};
  return path;
}

AttachmentDownloader::AttachmentDownloader(qint64 attachmentId, const QUrl &url, double size,
                                           const QString &fileName, const QString &downloadPath,
                                           AttachmentDownloaderDelegate *delegate_)
    : iAttachmentID(attachmentId), iFileSize(size), delegate(delegate_) {
  auto *provider = KorvelServiceProvider::sharedInstance();
  const bool defaultFolder = QDir::cleanPath(downloadPath) ==
                             QDir::cleanPath(provider->GetDefaultDownloadPath());
  iDestination = destinationFor(downloadPath, fileName, attachmentId, defaultFolder);

  // The session token rides only to the saved domain.
  QUrl target = url;
  const QString saved = provider->GetServerURL().value_or(QString());
  const QString authority =
      target.port() > 0 ? target.host() + ':' + QString::number(target.port()) : target.host();
  if (saved.isEmpty() || authority.compare(saved, Qt::CaseInsensitive) != 0) {
    QUrlQuery query(target);
    query.removeAllQueryItems("_tessel_session_id");
    target.setQuery(query);
  }
  if (iDestination.isEmpty() || target.scheme() != QLatin1String("https")) {
    platform::dispatchMainAsync([this] { fail(); });
    return;
  }
  file_ = new QSaveFile(iDestination, this);
  if (!file_->open(QIODevice::WriteOnly)) {
    platform::dispatchMainAsync([this] { fail(); });
    return;
  }
  manager_ = new QNetworkAccessManager(this);
  QNetworkRequest request(target);
  platform::http::prepareRequest(request);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(300000);
  iCurrentDownloadedSize = 0;
  reply_ = manager_->get(request);
  connect(reply_, &QNetworkReply::readyRead, this, &AttachmentDownloader::onData);
  connect(reply_, &QNetworkReply::finished, this, &AttachmentDownloader::onFinished);
}

AttachmentDownloader::~AttachmentDownloader() {
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
  }
}

void AttachmentDownloader::onData() {
  const QByteArray chunk = reply_->readAll();
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status >= 400)
    return;
  if (file_->write(chunk) != chunk.size()) {
    reply_->abort();
    return;
  }
  if (iFileSize > 0) {
    iCurrentDownloadedSize += chunk.size();
    double percent = iCurrentDownloadedSize / iFileSize * 100.0;
    if (percent > 100)
      percent = 98;
    if (delegate)
      delegate->updateDownloadProgress(float(percent));
  }
}

void AttachmentDownloader::onFinished() {
  onData();
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const bool ok = reply_->error() == QNetworkReply::NoError && status >= 200 && status < 300;
  reply_->deleteLater();
  reply_ = nullptr;
  if (!ok || !file_->commit()) {
    file_->cancelWriting();
    fail();
    return;
  }
  if (delegate)
    delegate->didFinishDownload();
  deleteLater();
}

void AttachmentDownloader::fail() {
  if (failed_)
    return;
  failed_ = true;
  ServiceLog::write(1, QStringLiteral("Download of attachment %1 failed").arg(iAttachmentID));
  if (delegate)
    delegate->didDownloadFailed();
  deleteLater();
}
