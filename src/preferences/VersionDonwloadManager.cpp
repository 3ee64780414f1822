/*
 * Runs one update download as two chained HTTP transfers: a small signature file, then the
 * installer it vouches for. start checks the address and requests the signature; signatureArrived
 * verifies it and only then requests the installer into a part file; packageArrived checks that
 * file and renames it into place. Success and failure both end in finish, which cleans up, tells
 * the delegate and schedules the object's deletion. transfer_ holds one transfer at a time, and
 * signed_ carries what the signature promised from the first step to the second.
 */
#include "preferences/VersionDonwloadManager.h"

#include "platform/Dispatch.h"
#include "platform/http/HttpTransfer.h"
#include "preferences/PreferenceSettings.h"
#include "service/KorvelServiceProvider.h"
#include "ui/Logger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using platform::http::HttpResult;
using platform::http::HttpTransfer;

namespace {

constexpr int kStallMs = 60 * 1000;
constexpr int kTotalMs = 60 * 60 * 1000;

// A non-zero transport code means the exchange itself failed, so its own text is used; otherwise
// the HTTP status is the reason, as in "The server answered with status 404."
QString transferError(const HttpResult &r) {
  if (r.transportCode != 0)
    return r.errorText;
  return QStringLiteral("The server answered with status %1.").arg(r.status);
}

} // namespace

VersionDonwloadManager *VersionDonwloadManager::initWithUrl_andDelegate(
    const QUrl &url, VersionDownloaderDelegate *delegate, const QString &version) {
  auto *m = new VersionDonwloadManager(url, delegate, version);
  m->start();
  return m;
}

VersionDonwloadManager::VersionDonwloadManager(const QUrl &url, VersionDownloaderDelegate *delegate,
                                               QString version)
    : requestUrl_(url), version_(std::move(version)), delegate_(delegate) {
  // The delegate interface is not a QObject, so the cast finds out whether this one is. The flag
  // keeps a destroyed QObject delegate, whose QPointer has turned null, apart from a plain
  // delegate that never had a guard and is called without one.
  if (auto *object = dynamic_cast<QObject *>(delegate)) {
    delegateGuard_ = object;
    delegateIsObject_ = true;
  }
}

VersionDonwloadManager::~VersionDonwloadManager() = default;

QString VersionDonwloadManager::safeFileName(const QUrl &url) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_+-][A-Za-z0-9._+-]{0,199}$"));
  // Decoding comes before the split, so an encoded slash also separates parts.
  // "/get/Korvel-2.1.deb" gives "Korvel-2.1.deb", while a path ending in "/" or a name with a
  // space in it gets the fixed name.
  const QString name = url.path(QUrl::FullyDecoded).section(QLatin1Char('/'), -1);
  if (plain.match(name).hasMatch() && name != QLatin1String(".."))
    return name;
  return QStringLiteral("Korvel-update");
}

float VersionDonwloadManager::percentage(qint64 received, qint64 total) {
  if (total <= 0)
    return -1.0f;
  // 150 of 200 bytes gives 75; 250 of 200 is held at 100.
  return float(std::min<double>(100.0, double(received) / double(total) * 100.0));
}

void VersionDonwloadManager::start() {
  if (!PreferenceSettings::isAllowedUpdateUrl(requestUrl_)) {
    // Reported through the main queue, so that the caller has the returned pointer before finish
    // calls the delegate and schedules the deletion.
    platform::dispatchMainAsync([this] {
      finish(QStringLiteral("The update address is not allowed: updates come only over https "
                            "from %1.")
                 .arg(PreferenceSettings::updateHost()));
    });
    return;
  }
  const QString folder = KorvelServiceProvider::sharedInstance()->GetDefaultDownloadPath();
  const QString name = safeFileName(requestUrl_);
  destinationFilePath_ = QDir(folder).filePath(name);
  partPath_ = QDir(folder).filePath(QLatin1Char('.') + name + QStringLiteral(".part"));

  QUrl sigUrl = requestUrl_;
  // Only the path gets the suffix, so a query stays behind it: "/a.deb?x=1" becomes
  // "/a.deb.sig?x=1".
  sigUrl.setPath(requestUrl_.path() + QStringLiteral(".sig"));
  platform::http::HttpExchange exchange;
  exchange.url = sigUrl;
  exchange.httpsOnly = true;
  exchange.timeoutMs = 60 * 1000;
  exchange.maxBodyBytes = UpdateSignature::kMaxSignatureFileBytes;
  transfer_ = std::make_unique<HttpTransfer>(exchange);
  connect(transfer_.get(), &HttpTransfer::finished, this,
          &VersionDonwloadManager::signatureArrived);
  transfer_->start();
}

void VersionDonwloadManager::progress(qint64 received, qint64 total) {
  received_ = double(received);
  total_ = double(total);
  const float pct = percentage(received, total);
  if (pct >= 0 && delegate_ && (!delegateIsObject_ || delegateGuard_))
    delegate_->downloadCompletion(pct);
}

void VersionDonwloadManager::signatureArrived(const HttpResult &result) {
  if (result.transportCode != 0 || result.status != 200)
    return finish(QStringLiteral("The update has no signature (%1); it was not downloaded.")
                      .arg(transferError(result)));
  QString why;
  signed_ = UpdateSignature::parseSignatureFile(result.body, &why);
  const auto key = UpdateSignature::decodePublicKey(PreferenceSettings::updatePublicKey());
  if (!signed_)
    return finish(
        QStringLiteral("The update's signature cannot be read (%1); it was not downloaded.")
            .arg(why));
  if (!key)
    return finish(
        QStringLiteral("The update key setting is not valid; the update was not downloaded."));
  // The statement must hold under the key before its version and size are relied on below.
  if (!UpdateSignature::verifyStatement(*signed_, *key))
    return finish(QStringLiteral("The update's signature does not hold; it was not downloaded."));
  if (signed_->version != version_)
    return finish(
        QStringLiteral("The update is signed as version %1, not the announced %2; it "
                       "was not downloaded.")
            .arg(signed_->version, version_.isEmpty() ? QStringLiteral("(none)") : version_));

  platform::http::HttpExchange exchange;
  exchange.url = requestUrl_;
  exchange.httpsOnly = true;
  exchange.saveTo = partPath_;
  // An installer is larger and slower than an API answer, but never more
  // than the size its signature names.
  exchange.limitReason = platform::http::LimitReason::FileDownload;
  exchange.maxBodyBytes = signed_->size;
  exchange.timeoutMs = kTotalMs;
  exchange.stallMs = kStallMs;
  dropTransfer(); // we are inside its report
  transfer_ = std::make_unique<HttpTransfer>(exchange);
  connect(transfer_.get(), &HttpTransfer::downloadProgress, this,
          &VersionDonwloadManager::progress);
  connect(transfer_.get(), &HttpTransfer::finished, this, &VersionDonwloadManager::packageArrived);
  received_ = 0;
  transfer_->start();
}

void VersionDonwloadManager::packageArrived(const HttpResult &result) {
  if (result.transportCode != 0 || result.status != 200)
    return finish(transferError(result));
  if (!UpdateSignature::fileMatches(partPath_, *signed_))
    return finish(QStringLiteral("The update does not match its signature; it was not kept."));
  // QFile::rename does not replace an existing file, so an earlier download is removed first, and
  // only once the new one has been verified.
  QFile::remove(destinationFilePath_);
  if (!QFile::rename(partPath_, destinationFilePath_))
    return finish(QStringLiteral("The update could not be saved as %1.").arg(destinationFilePath_));
  // Never executable: the user installs it.
  QFile::setPermissions(destinationFilePath_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
  finish(QString());
}

// This can run inside the transfer's own finished signal, where deleting it at once would destroy
// the sender while it is still emitting. release gives up ownership without deleting, and
// deleteLater waits for the event loop.
void VersionDonwloadManager::dropTransfer() {
  if (transfer_)
    transfer_.release()->deleteLater();
}

void VersionDonwloadManager::finish(const QString &error) {
  dropTransfer();
  // After a success the part file has already been renamed, so this removes something only on a
  // failure. The path is empty when the address was refused.
  if (!partPath_.isEmpty())
    QFile::remove(partPath_);
  if (!error.isEmpty())
    Logger::sharedInstance().WriteToLogFile_withType(
        QStringLiteral("Download fail Error : %1").arg(error), Logger::Always);
  if (delegate_ && (!delegateIsObject_ || delegateGuard_)) {
    if (error.isEmpty())
      delegate_->downloadComplete(destinationFilePath_);
    else
      delegate_->downloadFailed(error);
  }
  deleteLater();
}

// Without a transfer there is nothing to stop: the address was refused, or finish has already run
// and reported.
void VersionDonwloadManager::stopDownload() {
  if (transfer_) {
    transfer_->cancel();
    finish(QStringLiteral("The download was cancelled."));
  }
}
