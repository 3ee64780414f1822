/*
 * Runs one HTTP exchange at a time and passes its events to a delegate, and encodes form
 * parameters into requests. A start ends up in begin on the main thread, which creates the
 * transfer and connects its three signals: the head fills response_, the chunks grow data_, and
 * the end goes to onFinished. A non-null transfer_ marks a running exchange. Success clears just
 * that pointer, while failure and cancel also drop the bytes and the response. The builders at the
 * end share no state with the class and have to run before the request is handed to the
 * constructor, which keeps its own copy.
 */
#include "service/net/QWHTTPRequest.h"

#include "platform/Dispatch.h"
#include "platform/http/HttpTransfer.h"
#include "platform/http/TransportError.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUuid>

namespace {

// Gives the lower-case name used in the charset parameter, so Utf8 becomes "utf-8".
QString charsetName(QStringConverter::Encoding encoding) {
  return QString::fromLatin1(QStringConverter::nameForEncoding(encoding)).toLower();
}

QByteArray encode(const QString &text, QStringConverter::Encoding encoding) {
  QStringEncoder encoder(encoding);
  return encoder.encode(text);
}

} // namespace

// ------------------------------------------------------------ text helpers

QString QWHTTPRequest::urlEncode(const QString &text) {
  return urlEncode_usingEncoding(text, QStringConverter::Utf8);
}

// The text is turned into bytes first and the bytes are escaped afterwards, so the encoding
// decides the result: "é" gives "%C3%A9" in Utf8 but "%E9" in Latin1. A space becomes "%20", not
// "+".
QString QWHTTPRequest::urlEncode_usingEncoding(const QString &text,
                                               QStringConverter::Encoding encoding) {
  // Everything but letters, digits and - . _ ~ is escaped.
  return QString::fromLatin1(encode(text, encoding).toPercentEncoding());
}

QString QWHTTPRequest::urlDecode(const QString &text) {
  return urlDecode_usingEncoding(text, QStringConverter::Utf8);
}

// Escapes are undone on the bytes before the charset is applied, because one character can span
// several of them, as in "%C3%A9". A "+" stays a plus sign.
QString QWHTTPRequest::urlDecode_usingEncoding(const QString &text,
                                               QStringConverter::Encoding encoding) {
  QStringDecoder decoder(encoding);
  return decoder.decode(QByteArray::fromPercentEncoding(text.toUtf8()));
}

std::optional<QMap<QString, QString>>
QWHTTPRequest::parseGetParamsFromURLString(const QString &text) {
  const qsizetype q = text.indexOf('?');
  if (text.isEmpty() || q < 0)
    return std::nullopt;
  QMap<QString, QString> out;
  // Keys and values stay percent-encoded. "?a=1&b&c=x=y" gives a→"1" and c→"x=y": a piece without
  // "=" is dropped, and just the first "=" splits. When a key repeats, the last value wins.
  for (const QString &piece : text.mid(q + 1).split('&')) {
    const qsizetype eq = piece.indexOf('=');
    if (eq < 0)
      continue;
    out.insert(piece.left(eq), piece.mid(eq + 1));
  }
  return out;
}

// ---------------------------------------------------------------- request

QWHTTPRequest::QWHTTPRequest(URLRequest request, QObject *parent)
    : QObject(parent), request_(std::move(request)) {}

// Cancelling here cuts the signal connections while the members still exist; the delegate is not
// told.
QWHTTPRequest::~QWHTTPRequest() {
  cancel();
}

void QWHTTPRequest::setDelegate(QWHTTPRequestDelegate *delegate) {
  delegate_ = delegate;
  // The cast succeeds when the delegate's object is also a QObject. guarded_ records this, because
  // a null guard alone could mean either a plain delegate or a destroyed one.
  auto *object = dynamic_cast<QObject *>(delegate);
  delegateGuard_ = object;
  guarded_ = object != nullptr;
}

// Gives null once a guarded delegate has been destroyed, which is why the callbacks ask for it
// afresh instead of keeping the pointer.
QWHTTPRequestDelegate *QWHTTPRequest::delegate() const {
  if (guarded_ && !delegateGuard_)
    return nullptr;
  return delegate_;
}

void QWHTTPRequest::start() {
  if (!platform::isMainThread()) {
    // The request may be deleted before the main thread gets to this call, so it is held weakly.
    platform::dispatchMainAsync([guard = QPointer<QWHTTPRequest>(this)] {
      if (guard)
        guard->start();
    });
    return;
  }
  // A second start during an exchange is ignored. After a finished one transfer_ is null again, so
  // start repeats the request.
  if (transfer_)
    return;
  begin();
}

void QWHTTPRequest::begin() {
  // Empty but present: responseData() can then tell a begun exchange without bytes from one that
  // never began.
  data_ = QByteArray();
  platform::http::HttpExchange exchange;
  exchange.url = request_.request.url();
  exchange.method = request_.method;
  exchange.headers = request_.request.rawHeaderPairs();
  exchange.body = request_.body;
  // Images only come over https, redirects included, and the defaults bound
  // their size, stalls and total time.
  exchange.redirects = platform::http::RedirectPolicy::NoDowngrade;
  exchange.httpsOnly = true;
  exchange.maxRedirects = 50;
  transfer_ = new platform::http::HttpTransfer(
      std::move(exchange), platform::http::HttpTransfer::BodyDelivery::Chunks, this);
  connect(transfer_, &platform::http::HttpTransfer::responseReceived, this,
          [this](const platform::http::HttpResponseHead &head) {
            QWHTTPResponse response;
            response.url = head.url;
            response.isHTTP = head.status > 0;
            response.statusCode = head.status;
            response.headers = head.headers;
            // Takes the name up to a quote or semicolon, with or without an opening quote:
            // charset="utf-8"; x=1 gives utf-8. The expression is static so that it is built once.
            static const QRegularExpression charset(QStringLiteral("charset=\"?([^\";]+)"),
                                                    QRegularExpression::CaseInsensitiveOption);
            QByteArray type;
            // With several Content-Type headers the last one counts, since each match overwrites
            // the one before.
            for (const auto &[name, value] : head.headers)
              if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
                type = value;
            const auto m = charset.match(QString::fromLatin1(type));
            if (m.hasMatch())
              response.textEncodingName = m.captured(1).trimmed();
            // Stored before the delegate is called, so responseStatusCode() already answers inside
            // the callback.
            response_ = response;
            if (auto *d = delegate())
              d->qwHTTPRequest_didReceiveResponse(this, response);
          });
  connect(transfer_, &platform::http::HttpTransfer::bodyData, this,
          [this](const QByteArray &chunk) {
            // Empty chunks cause no callbacks. Others are appended before the delegate hears of
            // them, so the total includes the new chunk: chunks of 3 and 5 bytes report totals of
            // 3 and 8.
            if (chunk.isEmpty() || !data_)
              return;
            *data_ += chunk;
            if (auto *d = delegate())
              d->qwHTTPRequest_dataUpdated(this, chunk);
            if (auto *d = delegate())
              d->qwHTTPRequest_dataUpdated_totalData(this, chunk, *data_);
          });
  connect(transfer_, &platform::http::HttpTransfer::finished, this, &QWHTTPRequest::onFinished);
  transfer_->start();
}

void QWHTTPRequest::onFinished(const platform::http::HttpResult &result) {
  platform::http::HttpTransfer *transfer = transfer_;
  if (!transfer)
    return;
  const int code = result.transportCode;
  // Just the transport outcome is judged here. The HTTP status is not looked at, so a delegate has
  // to check responseStatusCode() itself to notice a 404.
  if (code == platform::http::TransportCode::None) {
    // Cleared before the callback, so the delegate sees isRunning() as false and may start again.
    // The transfer is deleted later because this code runs inside its own signal.
    transfer_ = nullptr;
    transfer->deleteLater();
    if (auto *d = delegate())
      d->qwHTTPRequestFinished(this);
    return;
  }
  const ServiceError error{
      QStringLiteral("NSURLErrorDomain"), code, platform::http::transportDescription(code), {}};
  // The delegate is called while the response and partial data are still there to read; cancel()
  // then drops them. A start() from inside this callback does nothing, as transfer_ is still set.
  if (auto *d = delegate())
    d->qwHTTPRequestFailed_error(this, error);
  cancel();
}

// Ends the exchange without any callback and forgets the data, also that of a finished request.
// The pointer is cleared and the signals are disconnected first, so nothing the transfer emits
// while being cancelled can come back here.
void QWHTTPRequest::cancel() {
  if (platform::http::HttpTransfer *transfer = std::exchange(transfer_, nullptr)) {
    transfer->disconnect(this);
    transfer->cancel();
    transfer->deleteLater();
  }
  data_.reset();
  response_.reset();
}

// Zero means that no head has arrived or that it carried no HTTP status.
int QWHTTPRequest::responseStatusCode() const {
  return response_ && response_->isHTTP ? response_->statusCode : 0;
}

std::optional<QByteArray> QWHTTPRequest::responseData() const {
  return data_;
}

QString QWHTTPRequest::responseString() const {
  if (!data_)
    return {};
  if (response_ && !response_->textEncodingName.isEmpty()) {
    // Just the encodings built into Qt are found by name. A charset it does not know falls through
    // to UTF-8, as does a response that names none.
    const auto encoding = QStringConverter::encodingForName(response_->textEncodingName.toLatin1());
    if (encoding) {
      QStringDecoder decoder(*encoding);
      return decoder.decode(*data_);
    }
  }
  return responseUTF8String();
}

QString QWHTTPRequest::responseUTF8String() const {
  return data_ ? QString::fromUtf8(*data_) : QString();
}

// ---------------------------------------------------------------- builders

namespace NSMutableURLRequest {

// Pairs come out in key order, and both sides are escaped, so "&" or "=" inside a value cannot
// break the form: a→"x y", b→"1" gives "a=x%20y&b=1". Values that are not strings, such as an int,
// are left out.
QString formPairs(const QVariantMap &params) {
  QString out;
  const QStringList keys = params.keys();
  for (qsizetype i = 0; i < keys.size(); ++i) {
    const QVariant value = params.value(keys[i]);
    if (value.typeId() != QMetaType::QString)
      continue;
    out += QWHTTPRequest::urlEncode(keys[i]) + '=' + QWHTTPRequest::urlEncode(value.toString());
    if (i + 1 < keys.size())
      out += '&';
  }
  return out;
}

void setUpGetParams(URLRequest &request, const QVariantMap &params) {
  // The address is handled in its encoded form so that existing escapes survive, and strict
  // parsing below takes them as they are. "/a?x=1" with b→"2" becomes "/a?b=2".
  QString text = request.request.url().toString(QUrl::FullyEncoded);
  const qsizetype q = text.indexOf('?');
  if (q >= 0)
    text.truncate(q);
  request.request.setUrl(QUrl(text + '?' + formPairs(params), QUrl::StrictMode));
}

void setUpPostParams(URLRequest &request, const QVariantMap &params) {
  // The pairs are plain ASCII after escaping, so the length below equals the number of characters.
  request.body = formPairs(params).toUtf8();
  request.request.setRawHeader("Content-Length", QByteArray::number(request.body.size()));
  request.request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
  request.method = "POST";
}

void setUpMultiPartFormDataRequestWithPostParams_filesArray_encoding(
    URLRequest &request, const QVariantMap &params, const QList<QWHTTPRequestUploadFile> &files,
    QStringConverter::Encoding encoding) {
  const QString charset = charsetName(encoding);
  // A fresh UUID for each call makes it very unlikely that the boundary occurs inside a file's
  // bytes.
  const QString boundary = QStringLiteral("0xKhTmLbOuNdArY-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  if (!request.request.hasRawHeader("Content-Type"))
    request.request.setRawHeader("Content-Type",
                                 QStringLiteral("multipart/form-data; charset=%1; boundary=%2")
                                     .arg(charset, boundary)
                                     .toUtf8());
  // The leading line break ends the previous part's data, which is why the very first boundary is
  // written without one.
  const QByteArray separator = encode(QStringLiteral("\r\n--%1\r\n").arg(boundary), encoding);
  QByteArray body = encode(QStringLiteral("--%1\r\n").arg(boundary), encoding);
  const QStringList keys = params.keys();
  for (qsizetype i = 0; i < keys.size(); ++i) {
    body +=
        encode(QStringLiteral("Content-Disposition: form-data; name=\"%1\"\r\n\r\n").arg(keys[i]),
               encoding);
    // Values go through toString(), so a number 5 is sent as "5" here, whereas formPairs leaves it
    // out.
    body += encode(params.value(keys[i]).toString(), encoding);
    // A separator is added just when another field or file follows; after the last part the
    // closing boundary brings its own line break.
    if (i + 1 < keys.size() || !files.isEmpty())
      body += separator;
  }
  for (qsizetype i = 0; i < files.size(); ++i) {
    const QWHTTPRequestUploadFile &file = files[i];
    body +=
        encode(QStringLiteral("Content-Disposition: form-data; name=\"%1\"; filename=\"%2\"\r\n")
                   .arg(file.name, file.fileName),
               encoding);
    body += encode(QStringLiteral("Content-Type: %1\r\n\r\n")
                       .arg(file.contentType.isEmpty() ? QStringLiteral("application/octet-stream")
                                                       : file.contentType),
                   encoding);
    // File bytes go in untouched; the encoding applies to the texts around them.
    body += file.fileData;
    if (i + 1 < files.size())
      body += separator;
  }
  body += encode(QStringLiteral("\r\n--%1--\r\n").arg(boundary), encoding);
  request.body = body;
  request.request.setRawHeader("Content-Length", QByteArray::number(body.size()));
  request.method = "POST";
}

void setUpMultiPartFormDataRequestWithPostParams_file(URLRequest &request,
                                                      const QVariantMap &params,
                                                      const QWHTTPRequestUploadFile &file) {
  setUpMultiPartFormDataRequestWithPostParams_filesArray_encoding(request, params, {file},
                                                                  QStringConverter::Utf8);
}

void setUpMultiPartFormDataRequestWithPostParams_filesArray(
    URLRequest &request, const QVariantMap &params, const QList<QWHTTPRequestUploadFile> &files) {
  setUpMultiPartFormDataRequestWithPostParams_filesArray_encoding(request, params, files,
                                                                  QStringConverter::Utf8);
}

} // namespace NSMutableURLRequest
