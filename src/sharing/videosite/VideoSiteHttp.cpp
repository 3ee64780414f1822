/*
 * Carries the client's requests and turns each transfer result into a reply with status, headers
 * and parsed JSON. A ticket owns the transfer in progress and passes its answer to the callback
 * given to send(), which does not end the ticket: that takes finish() or cancel(). One flag,
 * cancelled_, marks both endings and blocks anything that arrives afterwards.
 */
#include "sharing/videosite/VideoSiteHttp.h"

#include "platform/http/HttpTransfer.h"
#include "platform/http/TransportError.h"

#include <QJsonDocument>
#include <QUrlQuery>

// The transport codes listed here would fail the same way again, so repeating is pointless. Among
// answered requests just these four statuses count as passing trouble; a 404 or 501 is final.
bool VideoSiteReply::isTransient() const {
  if (transportCode != 0)
    return transportCode != platform::http::TransportCode::Cancelled &&
           transportCode != platform::http::TransportCode::BadURL &&
           transportCode != platform::http::TransportCode::RedirectRefused &&
           transportCode != platform::http::TransportCode::SecureConnectionFailed &&
           transportCode != platform::http::TransportCode::ServerCertificateUntrusted;
  return status == 500 || status == 502 || status == 503 || status == 504;
}

// The first match wins, and a missing header looks the same as an empty one.
QByteArray VideoSiteReply::header(const QByteArray &name) const {
  for (const auto &[k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0)
      return v;
  return {};
}

QString VideoSiteReply::errorText() const {
  if (transportCode != 0)
    return transportError.isEmpty() ? platform::http::transportDescription(transportCode)
                                    : transportError;
  // The API's errors: {"error": {"code", "message"}}; the token
  // endpoint's: {"error": "invalid_grant", "error_description": "..."}.
  const QJsonValue error = json.value("error");
  QString text;
  // When the string form has no description, the short error code itself becomes the text.
  if (error.isObject())
    text = error.toObject().value("message").toString();
  else if (error.isString())
    text = json.value("error_description").toString(error.toString());
  // Line breaks and runs of spaces collapse before the cut, so the message stays on one line of at
  // most 300 characters.
  text = text.simplified().left(300);
  if (!text.isEmpty())
    return text;
  return QStringLiteral("The video site answered with status %1.").arg(status);
}

VideoSiteReply VideoSiteReply::from(const platform::http::HttpResult &result) {
  VideoSiteReply r;
  r.status = result.status;
  r.transportCode = result.transportCode;
  r.transportError = result.errorText;
  r.body = result.body;
  r.headers = result.headers;
  // A body that is not a JSON object leaves json empty, while the raw bytes stay in body.
  const QJsonDocument doc = QJsonDocument::fromJson(result.body);
  if (doc.isObject())
    r.json = doc.object();
  return r;
}

VideoSiteTicket::VideoSiteTicket(QObject *parent) : QObject(parent) {}

// Covers a ticket destroyed along with its parent, without cancel() or finish().
VideoSiteTicket::~VideoSiteTicket() {
  if (transfer_)
    transfer_->cancel();
}

void VideoSiteTicket::cancel() {
  // Set before the transfer is stopped, so a result raised during the stop is dropped.
  cancelled_ = true;
  if (transfer_) {
    transfer_->cancel();
    transfer_->deleteLater();
  }
  deleteLater();
}

void VideoSiteTicket::send(platform::http::HttpExchange exchange, Done done) {
  if (cancelled_)
    return;
  if (transfer_)
    transfer_->deleteLater();
  auto *transfer = new platform::http::HttpTransfer(
      std::move(exchange), platform::http::HttpTransfer::BodyDelivery::Collect, this);
  transfer_ = transfer;
  connect(transfer, &platform::http::HttpTransfer::uploadProgress, this,
          &VideoSiteTicket::uploadProgress);
  connect(transfer, &platform::http::HttpTransfer::finished, this,
          [this, transfer, done = std::move(done)](const platform::http::HttpResult &result) {
            transfer->deleteLater();
            // A later send() may already have put another transfer here, which must not be
            // forgotten.
            if (transfer_ == transfer)
              transfer_ = nullptr;
            if (!cancelled_)
              done(VideoSiteReply::from(result));
          });
  transfer->start();
}

void VideoSiteTicket::finish(const Done &done, const VideoSiteReply &reply) {
  if (cancelled_)
    return;
  cancelled_ = true; // nothing more is delivered
  // Deletion waits for the event loop, so the ticket is still alive while `done` runs.
  deleteLater();
  if (done)
    done(reply);
}

// Names and values are escaped, so the separators stay unambiguous: the pair a and b&c becomes
// a=b%26c.
QByteArray formBody(const QList<QPair<QString, QString>> &fields) {
  QByteArray out;
  for (const auto &[k, v] : fields) {
    if (!out.isEmpty())
      out += '&';
    out += QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
  }
  return out;
}
