/*
 * Sends one file or block of bytes as a multipart body and reports on it through notifications.
 * Construction starts the transfer; progress and the end come back as signals, and the answer is
 * sorted into done or failed. If a file turns out to hold the boundary's delimiter, the transfer
 * ends, a worker thread looks for another boundary and the upload starts over. A generation
 * counter, raised by each cancel and restart, keeps a late scan from reviving an upload that was
 * given up.
 */
#include "service/upload/AttachUploader.h"

#include "platform/http/HttpTransfer.h"
#include "platform/http/TransportError.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceLog.h"
#include "service/ServiceNames.h"
#include "service/ServiceSettings.h"
#include "service/upload/FileAttachmentWrapper.h"
#include "service/upload/MultipartBoundary.h"
#include "service/upload/UploadAnswer.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

// partHeaders must be filled in first, because head takes a copy of it. Head and tail are built
// anew from the boundary, so a second call leaves nothing of the old one: "abc" gives a head
// starting with "--abc" and a tail ending in "--abc--" and a line break.
void UploadRequest::setBoundary(const QByteArray &value) {
  boundary = value;
  request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
  head = "--" + boundary + "\r\n" + partHeaders;
  tail = "\r\n\r\n--" + boundary + "--\r\n";
}

qint64 UploadRequest::bodyLength() const {
  qint64 middle = data.size();
  if (!hasData && !filePath.isEmpty()) {
    QFile f(filePath);
    // Asks the disk at each call, so the length follows the file's present size; a file that
    // cannot be opened counts as 0 bytes.
    middle = f.open(QIODevice::ReadOnly) ? f.size() : 0;
  }
  return head.size() + middle + tail.size();
}

QByteArray UploadRequest::wholeBody() const {
  QByteArray middle = data;
  if (!hasData && !filePath.isEmpty()) {
    QFile f(filePath);
    if (f.open(QIODevice::ReadOnly))
      middle = f.readAll();
  }
  return head + middle + tail;
}

AttachUploader::AttachUploader(UploadRequest request, double size, qint64 timeStamp,
                               FileAttachmentWrapper *item, QObject *parent)
    : QObject(parent), iTimeStamp(timeStamp), iFileSize(size), request_(std::move(request)),
      item_(item) {
  // The upload begins inside the constructor, so receivers should already be listening under the
  // stamped names.
  startConnection();
}

AttachUploader::~AttachUploader() {
  cancel();
}

namespace {

// How long the answer may take once the file is sent.
constexpr int kAnswerWaitMs = 120 * 1000;

} // namespace

// Time stamp 1700 turns a base of "Done" into "Done1700", which keeps the notifications of
// parallel uploads apart as long as their stamps differ.
QString AttachUploader::name(const char *base) const {
  return QString::fromLatin1(base) + QString::number(iTimeStamp);
}

void AttachUploader::postPerUpload(const char *base, const QVariantMap &info) {
  // item_ is a QPointer: if the item is deleted during the upload, null is passed and the post
  // still goes out.
  platform::NotificationCenter::defaultCenter().post(name(base), item_.data(), info);
}

void AttachUploader::chooseBoundaryThenStart() {
  scanning_ = true;
  // The worker gets copies of this number and of the path, so it does not touch the uploader's
  // fields from its own thread.
  const int generation = ++scanGeneration_;
  const QString path = request_.filePath;
  QPointer<AttachUploader> self(this);
  QThread *scan = QThread::create([self, generation, path] {
    const QByteArray boundary = MultipartBoundary::chooseForFile(path);
    // Back to the application's thread through qApp. The uploader must not be the context object
    // here, as it may be gone by the time the scan ends; self is first tested inside the queued
    // call.
    QMetaObject::invokeMethod(
        qApp,
        [self, generation, boundary] {
          // If the scan began as generation 3 and a cancel made it 4, the boundary found is thrown
          // away.
          if (!self || self->scanGeneration_ != generation)
            return; // cancelled meanwhile
          self->scanning_ = false;
          self->request_.setBoundary(boundary);
          // Set before the restart: the next transfer then has no forbidden bytes to watch for,
          // and onFinished() cannot ask for another scan. The change of boundary thus happens at
          // most once per upload.
          self->request_.boundaryChecked = true;
          self->startConnection();
        },
        Qt::QueuedConnection);
  });
  // The thread object has no parent and deletes itself, so destroying the uploader does not wait
  // for a scan still reading the file.
  connect(scan, &QThread::finished, scan, &QObject::deleteLater);
  scan->start();
}

void AttachUploader::startConnection() {
  // Ends any earlier transfer or scan, so there is at most one transfer to receive signals from.
  // The counters below are cleared so that progress starts again from 0.
  cancel();
  responseBuffer.clear();
  bytesReadInChunk = 0;
  lastSent_ = 0;
  platform::http::HttpExchange exchange;
  exchange.url = request_.request.url();
  exchange.method = "POST";
  exchange.headers = request_.request.rawHeaderPairs();
  // Bytes in memory are joined to the head. For a file the body is the head alone, and the
  // transfer adds the file and then the tail.
  exchange.body = request_.hasData ? request_.head + request_.data : request_.head;
  if (!request_.hasData)
    exchange.bodyFile = request_.filePath;
  exchange.bodyTail = request_.tail;
  // A file is read once, as it is sent: should its bytes hold the boundary's
  // delimiter, the transfer stops before they go out (see onFinished).
  if (!request_.boundaryChecked)
    exchange.bodyFileForbidden = "\r\n--" + request_.boundary;
  exchange.timeoutMs = ServiceSettings::uploadTimeoutSeconds() * 1000;
  exchange.limitReason = platform::http::LimitReason::FileUpload;
  exchange.stallMs = kAnswerWaitMs; // the service may read the file before it answers
  exchange.maxBodyBytes = platform::http::kApiAnswerLimit;
  // A redirect on the same origin gets the whole body again.
  exchange.redirects = platform::http::RedirectPolicy::SameOrigin;
  exchange.repeatOnRedirect = true;
  upload_ = new platform::http::HttpTransfer(
      std::move(exchange), platform::http::HttpTransfer::BodyDelivery::Collect, this);
  connect(upload_, &platform::http::HttpTransfer::uploadProgress, this,
          &AttachUploader::onProgress);
  connect(upload_, &platform::http::HttpTransfer::finished, this, &AttachUploader::onFinished);
  upload_->start();
}

void AttachUploader::cancel() {
  // Raised even when no scan is running, which costs nothing and spares a check.
  ++scanGeneration_;
  scanning_ = false;
  if (platform::http::HttpTransfer *upload = std::exchange(upload_, nullptr)) {
    // Disconnected before the cancel, so onFinished() is not called and receivers get no
    // notification about a cancelled upload.
    upload->disconnect(this);
    upload->cancel();
    upload->deleteLater(); // the cancel has stopped its worker by then
  }
}

void AttachUploader::onProgress(qint64 sent, qint64 total) {
  // Without a known total there is no percentage, and a zero would be divided by.
  if (total <= 0)
    return;
  const qint64 now = sent - lastSent_;
  lastSent_ = sent;
  // The divisions are done in whole numbers before the conversion to float. With 300000 of 1000000
  // bytes sent and 200000 reported before, the values are 30 percent, 976 KB in total, 292 KB sent
  // and 97 KB in this step.
  postPerUpload(ServiceNames::kUploadingPercent, {{"UPLOADNG_PERCENT", float(sent * 100 / total)},
                                                  {"Total_KB", float(total / 1024)},
                                                  {"Uploaded_KB", float(sent / 1024)},
                                                  {"CurrentUpload_KB", float(now / 1024)}});
}

void AttachUploader::onFinished(const platform::http::HttpResult &result) {
  // Cleared before anything is posted, so isRunning() is already false for a receiver that asks,
  // and a receiver may start the upload again.
  platform::http::HttpTransfer *upload = std::exchange(upload_, nullptr);
  if (!upload)
    return;
  const qint64 total = request_.bodyLength();
  // If the last report stood at 900 of 1000 bytes, this adds one for 1000, so receivers see 100
  // percent before the result.
  if (result.transportCode == 0 && lastSent_ < total)
    onProgress(total, total); // the last piece went out with the answer
  upload->deleteLater();
  const int code = result.transportCode;
  // Only an upload with an unchecked boundary gets here. No failure is posted, and scanning_ keeps
  // isRunning() true until the restart.
  if (code == platform::http::TransportCode::BodyHoldsForbiddenBytes && !request_.boundaryChecked) {
    // The file holds the delimiter: again, under a boundary it does not hold.
    chooseBoundaryThenStart();
    return;
  }
  if (code != platform::http::TransportCode::None) {
    ServiceLog::write(1, QStringLiteral("Upload failed: %1 (%2)")
                             .arg(platform::http::transportDescription(code))
                             .arg(code));
    postPerUpload(ServiceNames::kUploadFailed,
                  {{"success", false},
                   {"error_code", code},
                   {"message", platform::http::transportDescription(code)}});
    return;
  }
  // Every status is an answer: its body is read whatever the status.
  if (result.status > 0 && result.status < 400)
    ++connCount;
  bytesReadInChunk += result.body.size();
  responseBuffer += result.body;
  const QByteArray buffer = std::exchange(responseBuffer, {});
  // An upload to such a path ends here: the name is posted without a time stamp or dictionary, and
  // the body is not read as a file record.
  if (result.finalUrl.path().contains(QLatin1String("media"))) {
    platform::NotificationCenter::defaultCenter().post(ServiceNames::kThumbnailUploaded,
                                                       item_.data());
    return;
  }
  ProcessResponse(QString::fromUtf8(buffer), result.status);
}

// Translates the server's field names into those the receivers use. The id and the size are in the
// result even when missing from the record, as 0, while text fields that are missing or null are
// left out, so receivers must test for them.
QVariantMap AttachUploader::resultDictionary(const QVariantMap &record) {
  const auto present = [&](const char *key) {
    const QVariant v = record.value(QString::fromLatin1(key));
    return v.isValid() && !v.isNull();
  };
  QVariantMap result;
  result.insert("FILE_ATTACH_ID", present("id") ? qint32(record.value("id").toLongLong()) : 0);
  const auto text = [&](const char *from, const char *to) {
    if (present(from))
      result.insert(QString::fromLatin1(to), record.value(QString::fromLatin1(from)).toString());
  };
  text("previewURL2", "FILE_PREVIEW_URL_RESP");
  text("shortURL", "FILE_SHORT_URL_RESP");
  text("videoURLMobile", "FILE_VIDEO_URL_RESP");
  text("mlink", "FILE_MLINK");
  text("publicUrl", "publicUrl");
  result.insert("FILE_ATTACH_SIZE",
                present("size") ? qint32(record.value("size").toLongLong()) : 0);
  text("fileName", "FILE_ATTACH_NAME");
  if (present("createdAt"))
    result.insert("FILE_ATTACH_CREATED", QString::number(record.value("createdAt").toLongLong()));
  text("contentType", "FILE_ATTACH_CONTENT_TYPE");
  text("storageURL", "STORAGE_URL");
  // The type must match exactly: "image/png" gives 4 and "video/mp4" gives 6, while "image/jpeg"
  // leaves "doc_type" out.
  const QString type = record.value("contentType").toString();
  if (type == QLatin1String("image/png"))
    result.insert("doc_type", 4);
  else if (type == QLatin1String("video/mp4"))
    result.insert("doc_type", 6);
  result.insert("FILE_ATTCH_ERROR", true);
  return result;
}

void AttachUploader::ProcessResponse(const QString &text, int httpStatus) {
  const UploadAnswer answer = UploadAnswer::read(httpStatus, text.toUtf8());
  switch (answer.kind) {
  case UploadAnswer::Kind::Unreadable:
  case UploadAnswer::Kind::Refused:
    postPerUpload(ServiceNames::kUploadFailed, {{"success", true}, {"message", answer.message}});
    return;
  case UploadAnswer::Kind::SessionRefused:
    // Posted under the done name, so a receiver of that name has to check "success" before it
    // looks for a result dictionary.
    postPerUpload(ServiceNames::kUploadDone, {{"success", false}});
    return;
  case UploadAnswer::Kind::Stored:
    break;
  }
  const QVariantMap result = resultDictionary(answer.record);
  postPerUpload(ServiceNames::kUploadDone,
                {{"success", true}, {"UPLOADING_RESPONSE_DICTIONARY", result}});
  // The same result again under the plain name, for receivers that do not know the time stamp;
  // they find it in "UPLOADNG_MESSAGE_ID".
  platform::NotificationCenter::defaultCenter().post(ServiceNames::kUploadDone, this,
                                                     {{"success", true},
                                                      {"UPLOADNG_MESSAGE_ID", iTimeStamp},
                                                      {"UPLOADING_RESPONSE_DICTIONARY", result}});
  auto *provider = KorvelServiceProvider::sharedInstance();
  // Runs only for a stored file and after both posts; an unset hook is skipped.
  if (provider->hooks.fileManagerRemoveAllData)
    provider->hooks.fileManagerRemoveAllData();
}
