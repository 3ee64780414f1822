/*
 * Carries out one HTTP request and reports it to the registered handlers. start() builds the body
 * once and send() hands everything to a transfer, whose finished signal leads to onFinished().
 * There, status 200 goes to the response handlers and any other result to the error handlers. On
 * those paths the state becomes Finished before the handlers run, whereas cancel() calls the error
 * handlers first. dropReply() is the single place that lets go of a transfer.
 */
#include "service/net/QVNetworkOperation.h"

#include "platform/NotificationCenter.h"
#include "platform/http/HttpTransfer.h"
#include "platform/http/TransportError.h"
#include "service/ServiceNames.h"

#include <QLocale>
#include <QStringDecoder>

namespace {

QByteArray acceptLanguage() {
  // System languages "de-DE" and "de" give "de-DE, de, en-us".
  return (QLocale::system().uiLanguages().join(QStringLiteral(", ")) + QStringLiteral(", en-us"))
      .toUtf8();
}

} // namespace

QVNetworkOperation::QVNetworkOperation(
    const QString &url, const std::optional<QMap<QString, RequestParameterWrapper>> &params,
    const QString &method, QObject *parent)
    : QObject(parent), method_(method.toUtf8()), paraDictionary_(params) {
  request_.setUrl(QUrl(url, QUrl::TolerantMode));
  request_.setRawHeader("Accept-Language", acceptLanguage());
  // A default that start() replaces when the parameters produce a multipart body.
  request_.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
}

QVNetworkOperation::~QVNetworkOperation() {
  dropReply();
}

void QVNetworkOperation::addCompletionHandler_errorHandler(ResponseBlock response,
                                                           ErrorBlock error) {
  // Handlers add up over several calls and run in the order they were added; empty ones are
  // ignored.
  if (response)
    responseBlocks_.append(std::move(response));
  if (error)
    errorBlocks_.append(std::move(error));
}

void QVNetworkOperation::addHeaders(const QMap<QString, QString> &headers) {
  for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
    const QByteArray name = it.key().toUtf8();
    const QByteArray existing = request_.rawHeader(name);
    const QByteArray value = it.value().toUtf8();
    // A header that already exists is extended, not replaced: "de, en-us" plus "fr" gives "de,
    // en-us, fr". Adding the same headers twice therefore repeats their values.
    request_.setRawHeader(name, existing.isEmpty() ? value : existing + ", " + value);
  }
}

void QVNetworkOperation::addParameter_Value(const QString &name,
                                            const RequestParameterWrapper &value) {
  // Without a parameter dictionary from the constructor the parameter is dropped. After the first
  // start() the body is already built, so a new parameter no longer reaches it.
  if (paraDictionary_)
    paraDictionary_->insert(name, value);
}

void QVNetworkOperation::addData_userdata_userID_mimeType_fileName(const QByteArray &fileData,
                                                                   const QVariant &userData,
                                                                   const QString &userId,
                                                                   const QString &mimeType,
                                                                   const QString &fileName) {
  if (method_ == "GET")
    method_ = "POST";
  dataToSent_.append({{"Filedata", fileData},
                      {"userData", userData},
                      {"user_id", userId},
                      {"mimetype", mimeType},
                      {"filename", fileName}});
}

// Writes one multipart section per parameter, in key order, and then the closing boundary. An
// empty dictionary still yields that closing line, so only a missing dictionary means no body.
std::optional<QByteArray> QVNetworkOperation::bodyData() const {
  if (!paraDictionary_)
    return std::nullopt;
  QByteArray body;
  for (auto it = paraDictionary_->cbegin(); it != paraDictionary_->cend(); ++it) {
    const RequestParameterWrapper &part = it.value();
    if (part.data.typeId() == QMetaType::QByteArray) {
      body +=
          QStringLiteral("--%1\r\nContent-Disposition: form-data; name=\"%2\"; filename=\"%3\"\r\n"
                         "Content-Type: %4\r\n\r\n")
              .arg(QString::fromLatin1(kBoundary), it.key(), part.filename, part.mimeType)
              .toUtf8();
      // File bytes are appended raw, as a detour through QString could alter binary content.
      body += part.data.toByteArray();
      body += "\r\n";
    } else {
      body += QStringLiteral("--%1\r\nContent-Disposition: form-data; name=\"%2\"\r\n\r\n%3\r\n")
                  .arg(QString::fromLatin1(kBoundary), it.key(), part.data.toString())
                  .toUtf8();
    }
  }
  body += QStringLiteral("--%1--\r\n").arg(QString::fromLatin1(kBoundary)).toUtf8();
  return body;
}

QVariant QVNetworkOperation::getResponseData() const {
  // Stateless makes a sequence cut off at the end count as an error instead of being held for more
  // input. Any invalid UTF-8 makes the caller get the untouched bytes instead of text.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(responseData_);
  if (decoder.hasError())
    return responseData_;
  return text;
}

void QVNetworkOperation::setState(State state) {
  // Announcing a state once matters because the engine removes and deletes the operation on
  // Finished.
  if (state_ == state)
    return;
  state_ = state;
  Q_EMIT stateChanged(int(state));
}

void QVNetworkOperation::start() {
  // An operation cancelled while it was queued ends here without sending, which lets the engine
  // remove it.
  if (cancelled_) {
    setState(Finished);
    return;
  }
  if (!hasBody_) {
    if (const auto body = bodyData(); body && !body->isEmpty()) {
      body_ = *body;
      request_.setRawHeader(
          "Content-Type", QByteArray("multipart/form-data; charset=utf-8; boundary=") + kBoundary);
      request_.setRawHeader("Content-Length", QByteArray::number(body_.size()));
    }
    hasBody_ = true;
  }
  send(request_.url());
  setState(Executing);
}

void QVNetworkOperation::send(const QUrl &url) {
  // A transfer left from an earlier send is dropped first, so its signals cannot be mixed with
  // those of the new one.
  dropReply();
  platform::http::HttpExchange exchange;
  exchange.url = url;
  exchange.method = method_;
  exchange.headers = request_.rawHeaderPairs();
  exchange.body = body_;
  exchange.stallMs = kTimeoutMs;
  exchange.maxBodyBytes = platform::http::kApiAnswerLimit;
  // Redirects on the origin get this same request again; others are refused.
  exchange.redirects = platform::http::RedirectPolicy::SameOrigin;
  exchange.repeatOnRedirect = true;
  exchange.maxRedirects = kMaxRedirects;
  transfer_ = new platform::http::HttpTransfer(
      std::move(exchange), platform::http::HttpTransfer::BodyDelivery::Collect, this);
  connect(transfer_, &platform::http::HttpTransfer::uploadProgress, this,
          &QVNetworkOperation::onUploadProgress);
  connect(transfer_, &platform::http::HttpTransfer::finished, this,
          &QVNetworkOperation::onFinished);
  transfer_->start();
}

void QVNetworkOperation::dropReply() {
  // transfer_ is emptied first so that a nested call finds nothing to do. Disconnecting before
  // cancel() keeps signals raised by the cancelling from coming back here, and deleteLater() is
  // needed because this can run inside the transfer's own finished signal.
  if (platform::http::HttpTransfer *transfer = std::exchange(transfer_, nullptr)) {
    transfer->disconnect(this);
    transfer->cancel();
    transfer->deleteLater();
  }
}

void QVNetworkOperation::onUploadProgress(qint64 sent, qint64 total) {
  if (total <= 0)
    return;
  // Multiplying first keeps the integer division useful: 50 of 200 gives 25, while 50 / 200 would
  // give 0. Values from 90 up are not posted.
  const qint64 percent = sent * 100 / total;
  if (percent < 90)
    platform::NotificationCenter::defaultCenter().post(ServiceNames::kUploadPercentage, this,
                                                       {{"PERCENTAGE", percent}});
}

void QVNetworkOperation::onFinished(const platform::http::HttpResult &result) {
  if (cancelled_ || !transfer_)
    return;
  responseData_ = result.body;
  status_ = result.status;
  responseHeaders_ = result.headers;
  const int code = result.transportCode;
  // A refused redirect gets its own text naming the target, without query and user info.
  if (code == platform::http::TransportCode::RedirectRefused) {
    failWith({QStringLiteral("NSURLErrorDomain"),
              code,
              QStringLiteral("The server redirected the request to %1, which was refused.")
                  .arg(result.refusedRedirect.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)),
              {}});
    return;
  }
  if (code != platform::http::TransportCode::None) {
    failWith(
        {QStringLiteral("NSURLErrorDomain"), code, platform::http::transportDescription(code), {}});
    return;
  }
  dropReply();
  setState(Finished);
  if (status_ == 200) {
    // Iterating over a copy keeps the loop valid if a handler adds further handlers.
    const auto blocks = responseBlocks_;
    for (const auto &block : blocks)
      block(this);
  } else {
    QVariantMap headers;
    // Repeated header names overwrite each other, so the last value stays.
    for (const auto &h : std::as_const(responseHeaders_))
      headers.insert(QString::fromLatin1(h.first), QString::fromLatin1(h.second));
    error_ =
        ServiceError{QStringLiteral("NSURLErrorDomain"), status_,
                     QStringLiteral("The server answered with status %1.").arg(status_), headers};
    const auto blocks = errorBlocks_;
    for (const auto &block : blocks)
      block(this, error_);
  }
  // Cleared after the handlers, so they have to read getResponseData() during their call.
  responseData_.clear();
}

// Unlike the status failure in onFinished(), the reply is cleared before the handlers run, so they
// see no data.
void QVNetworkOperation::failWith(const ServiceError &error) {
  dropReply();
  setState(Finished);
  responseData_.clear();
  error_ = error;
  const auto blocks = errorBlocks_;
  for (const auto &block : blocks)
    block(this, error_);
}

// Error handlers get nullopt, which tells a cancel from a real error; response handlers are not
// called. A finished operation is left alone.
void QVNetworkOperation::cancel() {
  if (state_ == Finished)
    return;
  QList<ErrorBlock> blocks;
  {
    QMutexLocker locker(&lock_);
    cancelled_ = true;
    dropReply();
    // The handlers are moved out under the lock and called after it is released, so one that calls
    // cancel() again neither meets a held lock nor runs twice.
    blocks = std::exchange(errorBlocks_, {});
    responseBlocks_.clear();
    responseData_.clear();
  }
  for (const auto &block : blocks)
    block(this, std::nullopt);
  // An operation that has not started keeps its state; its later start() sets Finished.
  if (state_ == Executing)
    setState(Finished);
}
