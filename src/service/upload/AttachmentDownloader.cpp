#include "service/upload/AttachmentDownloader.h"

#include "platform/Dispatch.h"
#include "platform/http/HttpTransfer.h"
#include "platform/http/TransportError.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceLog.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrlQuery>

namespace {

// A downloaded file (a movie at most) streams to disk: it may take hours on
// a slow line, but never fills the disk past this.
constexpr qint64 kDownloadLimit = qint64(16) << 30;
// A file whose size the record gives may come a little larger, never more.
constexpr qint64 kSizeMargin = 64 * 1024;
constexpr int kDownloadTotalMs = 6 * 3600 * 1000;

} // namespace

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

qint64 AttachmentDownloader::sizeCap(double recordedSize) {
  if (!(recordedSize > 0) || recordedSize >= double(kDownloadLimit))
    return kDownloadLimit;
  const qint64 size = qint64(recordedSize);
  return std::min(kDownloadLimit, size + size / 100 + kSizeMargin);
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
    // Joined, not formatted: a name may hold "%1" of its own.
    path = QDir(folder).filePath(base + u'_' + QString::number(id) + u'.' + ext);
  else
    path = folder + '.' + ext;
  // The result must stay inside the folder it was meant for.
  const QString parent = QFileInfo(path).absolutePath();
  const QString expected =
      defaultFolder ? QDir(folder).absolutePath() : QFileInfo(folder).absolutePath();
  if (QDir::cleanPath(parent) != QDir::cleanPath(expected))
    return {};
  return path;
}

AttachmentDownloader::AttachmentDownloader(qint64 attachmentId, const QUrl &url, double size,
                                           const QString &fileName, const QString &downloadPath,
                                           AttachmentDownloaderDelegate *delegate_)
    : iAttachmentID(attachmentId), iFileSize(size), delegate(delegate_) {
  auto *provider = KorvelServiceProvider::sharedInstance();
  const bool defaultFolder =
      QDir::cleanPath(downloadPath) == QDir::cleanPath(provider->GetDefaultDownloadPath());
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
  {
    // The folder must take the file before anything is fetched.
    QSaveFile probe(iDestination);
    if (!probe.open(QIODevice::WriteOnly)) {
      platform::dispatchMainAsync([this] { fail(); });
      return;
    }
    probe.cancelWriting();
  }
  platform::http::HttpExchange exchange;
  exchange.url = target;
  // Redirects are followed anywhere except from https down to http.
  exchange.redirects = platform::http::RedirectPolicy::NoDowngrade;
  exchange.maxRedirects = 50;
  // A movie takes longer than an API answer, under a cap of its own.
  exchange.limitReason = platform::http::LimitReason::FileDownload;
  // The file as stored, never decoded: what arrives is what is written, and
  // no more than the record says the file holds.
  exchange.identityEncoding = true;
  exchange.maxBodyBytes = sizeCap(iFileSize);
  exchange.timeoutMs = kDownloadTotalMs;
  exchange.stallMs = 300000;
  // The bytes go straight to the file, which replaces the destination only
  // once the whole answer arrived with a 2xx status.
  exchange.saveTo = iDestination;
  iCurrentDownloadedSize = 0;
  transfer_ = new platform::http::HttpTransfer(
      std::move(exchange), platform::http::HttpTransfer::BodyDelivery::Collect, this);
  connect(transfer_, &platform::http::HttpTransfer::responseReceived, this,
          [this](const platform::http::HttpResponseHead &head) { status_ = head.status; });
  connect(transfer_, &platform::http::HttpTransfer::downloadProgress, this,
          &AttachmentDownloader::onProgress);
  connect(transfer_, &platform::http::HttpTransfer::finished, this,
          &AttachmentDownloader::onFinished);
  transfer_->start();
}

AttachmentDownloader::~AttachmentDownloader() = default;

void AttachmentDownloader::onProgress(qint64 received) {
  if (status_ >= 400 || iFileSize <= 0)
    return;
  iCurrentDownloadedSize = double(received);
  double percent = iCurrentDownloadedSize / iFileSize * 100.0;
  if (percent > 100)
    percent = 98;
  if (delegate)
    delegate->updateDownloadProgress(float(percent));
}

void AttachmentDownloader::onFinished(const platform::http::HttpResult &result) {
  transfer_ = nullptr;
  const bool ok = result.transportCode == 0 && result.status >= 200 && result.status < 300;
  if (!ok) {
    switch (result.transportCode) {
    case platform::http::TransportCode::DataLengthExceedsMaximum:
      fail(tr("The service sent more than the %1 bytes the file holds; the download was stopped.")
               .arg(qint64(iFileSize)));
      break;
    case platform::http::TransportCode::CannotDecodeContentData:
      fail(tr("The service sent the file compressed, which was not asked for; the download was "
              "stopped."));
      break;
    default:
      fail();
    }
    return;
  }
  if (iFileSize > 0 && iCurrentDownloadedSize < iFileSize)
    onProgress(qint64(iFileSize)); // the last piece came with the end
  if (delegate)
    delegate->didFinishDownload();
  deleteLater();
}

void AttachmentDownloader::fail(const QString &reason) {
  if (failed_)
    return;
  failed_ = true;
  ServiceLog::write(1, QStringLiteral("Download of attachment %1 failed%2")
                           .arg(iAttachmentID)
                           .arg(reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
  if (delegate)
    delegate->didDownloadFailed(reason);
  deleteLater();
}
