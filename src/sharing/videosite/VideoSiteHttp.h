#pragma once

#include "platform/http/HttpExchange.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <functional>

namespace platform::http {
class HttpTransfer;
}

// One answer of the video site: its status, headers and JSON body, or the
// transport failure that kept it from arriving.
struct VideoSiteReply {
  int status = 0;
  int transportCode = 0; // platform::http::TransportCode, 0 when an answer arrived
  QString transportError;
  QByteArray body;
  QJsonObject json; // the body as a JSON object ({} when it is not one)
  platform::http::HeaderList headers;

  bool ok() const { return transportCode == 0 && status >= 200 && status < 300; }
  // A failure worth repeating: the connection failed or the site was busy.
  bool isTransient() const;
  QByteArray header(const QByteArray &name) const;
  // What went wrong, in words the user can read (the site's own message
  // when it sent one). Never holds a token.
  QString errorText() const;

  static VideoSiteReply from(const platform::http::HttpResult &result);
};

// A running request of the video-site client: cancel it, or wait for its
// one answer. Deletes itself after the answer or a cancel.
class VideoSiteTicket : public QObject {
  Q_OBJECT
public:
  using Done = std::function<void(const VideoSiteReply &)>;

  explicit VideoSiteTicket(QObject *parent = nullptr);
  ~VideoSiteTicket() override;

  void cancel();
  bool isCancelled() const { return cancelled_; }

  // Sends one exchange on behalf of this ticket; `done` runs on the main
  // thread unless the ticket is cancelled first.
  void send(platform::http::HttpExchange exchange, Done done);
  // Ends the ticket: runs `done` with the reply, then deletes the ticket.
  void finish(const Done &done, const VideoSiteReply &reply);

Q_SIGNALS:
  void uploadProgress(qint64 sent, qint64 total);

private:
  QPointer<platform::http::HttpTransfer> transfer_;
  bool cancelled_ = false;
};

// Form-encoded body of a token request.
QByteArray formBody(const QList<QPair<QString, QString>> &fields);
