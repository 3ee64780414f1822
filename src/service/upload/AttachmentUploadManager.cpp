/*
 * Builds multipart upload requests and keeps their uploaders in a list, oldest first, until they
 * succeed or are taken out. UploadItem_TimeStamp builds the request, makes the uploader and
 * appends it; the result comes back as a kUploadDone notification, which UploadResponse handles.
 * Success removes and deletes the uploader, while failure leaves it in the list, where
 * restartUploadRequest can start it again once it is the oldest. Domain, user id and session token
 * are read from the shared provider for each request, so a new request picks up changed values.
 */
#include "service/upload/AttachmentUploadManager.h"

#include "platform/Dispatch.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceHosts.h"
#include "service/ServiceNames.h"
#include "service/upload/FileAttachmentWrapper.h"
#include "service/upload/MultipartBoundary.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace {

// A file name as it may stand between the quotes of a part header.
QString headerSafeName(QString name) {
  // A line break would end the header and a quote would end the filename value early. Breaks are
  // dropped and a quote takes its percent form: a"b.png is sent as a%22b.png.
  name.remove(QChar('\r'));
  name.remove(QChar('\n'));
  name.replace(QChar('"'), QStringLiteral("%22"));
  return name;
}

} // namespace

// Created on first use and never deleted, so the observer its constructor registers stays in place
// for the life of the process.
AttachmentUploadManager *AttachmentUploadManager::SharedInstance() {
  static AttachmentUploadManager *manager = new AttachmentUploadManager();
  return manager;
}

AttachmentUploadManager::AttachmentUploadManager() {
  platform::NotificationCenter::defaultCenter().addObserver(
      ServiceNames::kUploadDone, nullptr,
      [this](const platform::Notification &n) { UploadResponse(n); }, this);
}

QString AttachmentUploadManager::sentFileName(const FileAttachmentWrapper *item,
                                              const QDateTime &nowUtc) {
  if (!item->iIsDefaultFileName)
    return item->iFileName;
  const QString name = item->iFileName;
  // The stem ends at the first dot and the extension starts after the last one, so the middle of a
  // name with several dots is dropped: shot.final.png goes out as "shot_", the UTC time and
  // ".png".
  const qsizetype firstDot = name.indexOf('.');
  const qsizetype lastDot = name.lastIndexOf('.');
  const QString stem = firstDot < 0 ? name : name.left(firstDot);
  const QString ext = lastDot < 0 ? name : name.mid(lastDot + 1);
  return stem + '_' + nowUtc.toUTC().toString("dd-MM-yyyy-HH-mm-ss") + '.' + ext;
}

std::optional<UploadRequest>
AttachmentUploadManager::getUrlRequestForData(FileAttachmentWrapper *item) {
  // buildRequest leaves the search through a file to whoever sends it. The caller here gets the
  // request itself, so the whole file is searched before returning, which takes a while for a
  // movie.
  auto request = buildRequest(item);
  if (request && !request->boundaryChecked)
    request->setBoundary(MultipartBoundary::chooseForFile(request->filePath));
  return request;
}

std::optional<UploadRequest> AttachmentUploadManager::buildRequest(FileAttachmentWrapper *item) {
  auto *provider = KorvelServiceProvider::sharedInstance();
  const QString domain = provider->GetServerURL().value_or(QString());
  const qint64 tesselId = provider->GetZelcorUserTesselID().toLongLong();
  QString endpoint;
  if (item->isVideoThumbUpload) {
    // The path holds the number from the file name in hex, with at least two digits: 26.png gives
    // 1a, 10.png gives 0a. The picture is decoded only for its size; bytes that are no image give
    // a width and height of 0.
    const QString stem = item->iFileName.section('.', 0, 0);
    const QImage picture = QImage::fromData(item->iFileData);
    endpoint =
        QStringLiteral(
            "/media/%1?sub_type=thumbnail_preview&type=attachment&width=%2&height=%3&tessel_id=")
            .arg(QString::asprintf("%02x", unsigned(qint32(stem.toLongLong()))))
            .arg(QString::asprintf("%f", double(picture.width())))
            .arg(QString::asprintf("%f", double(picture.height())));
  } else {
    endpoint = QStringLiteral(
        "/fu?attachment_type=FA&folder_id=null&brightRelay=Y&convertVideo=N&&tessel_id=");
  }
  const QString token = provider->GetZelcorSessionID().value_or(QString());
  // Both endpoints end in "tessel_id=", so the number must follow directly. The token is
  // percent-encoded because a bare & in it would start another parameter.
  const QString pathAndQuery = endpoint + QString::number(tesselId) + "&_tessel_session_id=" +
                               QString::fromLatin1(QUrl::toPercentEncoding(token));
  const QUrl url = ServiceHosts::httpsUrl(domain, pathAndQuery);
  if (!url.isValid())
    return std::nullopt;

  UploadRequest out;
  // Bytes in memory win over a path. The flag decides, not the length, so an item that was given
  // an empty array sends an empty part and not its file.
  if (item->hasFileData) {
    out.data = item->iFileData;
    out.hasData = true;
  } else if (QFileInfo(item->iFileStoragePath).isReadable()) {
    out.filePath = item->iFileStoragePath;
  } else {
    out.hasData = true; // nothing to read: an empty part
  }
  out.request.setUrl(url);
  out.request.setRawHeader("Host", domain.toUtf8());
  const QString name = headerSafeName(sentFileName(item, QDateTime::currentDateTimeUtc()));
  // The empty line at the end separates the part's headers from its content; without it the first
  // bytes of the content would be read as headers.
  out.partHeaders = "Content-Disposition: form-data; name=\"pics\"; filename=\"" + name.toUtf8() +
                    "\"\r\n" + item->partContentTypeLine() + "\r\n\r\n";
  // Bytes in memory are checked at once; a file, which may be large, while
  // it is sent (see UploadRequest::boundaryChecked).
  out.setBoundary(out.filePath.isEmpty() ? MultipartBoundary::choose(out.data)
                                         : QByteArray(MultipartBoundary::kDefault));
  // True for bytes in memory and for the empty part. A file goes out of here with the default
  // boundary, still to be searched for.
  out.boundaryChecked = out.filePath.isEmpty();
  return out;
}

AttachUploader *AttachmentUploadManager::UploadItem_TimeStamp(FileAttachmentWrapper *item,
                                                              qint64 timeStamp) {
  auto request = buildRequest(item); // the uploader checks a file's boundary
  if (!request) {
    // The failure is queued, not posted from inside this call. The item may be deleted before its
    // turn comes; the guard is then null and the notification goes out without an object.
    QPointer<FileAttachmentWrapper> guard(item);
    platform::dispatchMainAsync([guard, timeStamp] {
      platform::NotificationCenter::defaultCenter().post(
          QString::fromLatin1(ServiceNames::kUploadFailed) + QString::number(timeStamp),
          guard.data(),
          {{"success", false}, {"message", QStringLiteral("No valid server address is saved.")}});
    });
    return nullptr;
  }
  auto *uploader = new AttachUploader(std::move(*request), double(item->iFileData.size()),
                                      timeStamp, item, this);
  // Appending keeps the list in the order of the calls, which the methods that take the first or
  // last entry rely on.
  items_.append(uploader);
  return uploader;
}

void AttachmentUploadManager::cancelUploader(AttachUploader *uploader) {
  // The pointer is only compared until it is found in the list, so cancelling the same uploader
  // twice does nothing the second time.
  if (!items_.removeOne(uploader))
    return;
  uploader->cancel();
  // Deletion waits for the event loop, so a call that came from the uploader's own code can still
  // return into it.
  uploader->deleteLater();
}

void AttachmentUploadManager::cancelUploadItem() {
  if (!items_.isEmpty())
    cancelUploader(items_.first());
}

void AttachmentUploadManager::cancelUploadItem(FileAttachmentWrapper *item) {
  for (AttachUploader *u : std::as_const(items_))
    if (u->item() == item) {
      // This changes the list being walked, so the loop must not go on afterwards.
      cancelUploader(u);
      return;
    }
}

void AttachmentUploadManager::removeLastRequest() {
  if (!items_.isEmpty())
    removeRequest(items_.last());
}

void AttachmentUploadManager::removeRequest(AttachUploader *uploader) {
  // An idle uploader is deleted here. A running one only leaves the list; UploadResponse deletes
  // it when it reports success.
  if (!items_.removeOne(uploader))
    return;
  // Removed, not cancelled: a running upload finishes on its own.
  if (!uploader->isRunning())
    uploader->deleteLater();
}

void AttachmentUploadManager::restartUploadRequest() {
  if (!items_.isEmpty())
    items_.first()->startConnection();
}

void AttachmentUploadManager::UploadResponse(const platform::Notification &n) {
  if (n.userInfo.value("success").toBool()) {
    if (auto *uploader = qobject_cast<AttachUploader *>(n.object)) {
      // Finds nothing when removeRequest took the uploader out earlier; it still has to be
      // deleted.
      items_.removeOne(uploader);
      uploader->deleteLater();
    }
    return;
  }
  // A missing success flag reads as false and lands here too. The uploader stays in the list, and
  // the user is told only when the showAlert hook is set.
  auto *provider = KorvelServiceProvider::sharedInstance();
  if (provider->hooks.showAlert)
    provider->hooks.showAlert("Unable to upload capture to Korvel. Please try again later.");
}
