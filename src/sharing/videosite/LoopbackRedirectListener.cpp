#include "sharing/videosite/LoopbackRedirectListener.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

const QString kCallbackPath = QStringLiteral("/oauth2callback");
constexpr int kConnectionTimeoutMs = 15000;

// Compares two texts in time that does not depend on where they differ.
bool sameSecret(const QString &a, const QString &b) {
  const QByteArray x = QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256);
  const QByteArray y = QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256);
  unsigned char diff = 0;
  for (int i = 0; i < x.size(); ++i)
    diff |= static_cast<unsigned char>(x[i] ^ y[i]);
  return diff == 0 && !a.isEmpty();
}

QByteArray page(const char *text) {
  return QByteArray("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Korvel</title>"
                    "</head><body><p>") +
         text + "</p></body></html>";
}

} // namespace

LoopbackRedirectListener::LoopbackRedirectListener(QObject *parent)
    : QObject(parent), server_(new QTcpServer(this)) {
  connect(server_, &QTcpServer::newConnection, this, &LoopbackRedirectListener::onConnection);
}

LoopbackRedirectListener::~LoopbackRedirectListener() {
  stop();
}

bool LoopbackRedirectListener::start(QString *error) {
  if (server_->isListening())
    return true;
  if (!server_->listen(QHostAddress::LocalHost, 0)) {
    if (error)
      *error = server_->errorString();
    return false;
  }
  return true;
}

void LoopbackRedirectListener::stop() {
  server_->close();
  const auto sockets = pending_.keys();
  pending_.clear();
  for (QTcpSocket *s : sockets) {
    s->disconnect(this);
    s->abort();
    s->deleteLater();
  }
}

bool LoopbackRedirectListener::isListening() const {
  return server_->isListening();
}

QUrl LoopbackRedirectListener::redirectUrl() const {
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  url.setHost(QStringLiteral("127.0.0.1"));
  url.setPort(server_->serverPort());
  url.setPath(kCallbackPath);
  return url;
}

void LoopbackRedirectListener::onConnection() {
  while (QTcpSocket *socket = server_->nextPendingConnection()) {
    if (done_) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    pending_.insert(socket, {});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      pending_.remove(socket);
      socket->deleteLater();
    });
    // A connection that never completes its request is dropped.
    QTimer::singleShot(kConnectionTimeoutMs, socket, [this, socket] {
      if (pending_.contains(socket)) {
        pending_.remove(socket);
        socket->abort();
        socket->deleteLater();
      }
    });
  }
}

void LoopbackRedirectListener::onReadable(QTcpSocket *socket) {
  auto it = pending_.find(socket);
  if (it == pending_.end())
    return;
  it->append(socket->readAll());
  const qsizetype end = it->indexOf("\r\n\r\n");
  if (end < 0) {
    if (it->size() > kMaxRequestHead)
      answer(socket, "431 Request Header Fields Too Large", {}, page("Request too large."));
    return;
  }
  const QByteArray head = it->left(end);
  pending_.erase(it);
  if (head.size() > kMaxRequestHead) {
    answer(socket, "431 Request Header Fields Too Large", {}, page("Request too large."));
    return;
  }
  handleRequest(socket, head);
}

void LoopbackRedirectListener::handleRequest(QTcpSocket *socket, const QByteArray &head) {
  const qsizetype lineEnd = head.indexOf("\r\n");
  const QList<QByteArray> requestLine = (lineEnd < 0 ? head : head.left(lineEnd)).split(' ');
  if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
    answer(socket, "400 Bad Request", {}, page("Bad request."));
    return;
  }
  if (requestLine[0] != "GET") {
    answer(socket, "405 Method Not Allowed", "Allow: GET\r\n", page("Method not allowed."));
    return;
  }
  const QUrl target(QString::fromLatin1(requestLine[1]), QUrl::StrictMode);
  if (done_ || !target.isValid() || target.path() != kCallbackPath || !target.host().isEmpty()) {
    answer(socket, "404 Not Found", {}, page("Not found."));
    return;
  }
  const QUrlQuery query(target);
  const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
  if (!sameSecret(state, state_)) {
    answer(socket, "400 Bad Request", {},
           page("This sign-in answer does not belong to Korvel's sign-in and was refused."));
    return;
  }
  done_ = true;
  const bool approved = query.hasQueryItem(QStringLiteral("code"));
  if (approved && successPage_.isValid() && successPage_.scheme() == QLatin1String("https")) {
    answer(socket, "302 Found", "Location: " + successPage_.toEncoded() + "\r\n",
           page("Signed in. You can close this window."));
  } else {
    answer(socket, "200 OK", {},
           approved ? page("Signed in to YouTube. You can close this window and return to Korvel.")
                    : page("The sign-in did not complete. You can close this window."));
  }
  server_->close(); // one answer only
  Q_EMIT redirectReceived(query);
}

void LoopbackRedirectListener::answer(QTcpSocket *socket, const QByteArray &status,
                                      const QByteArray &headers, const QByteArray &body) {
  pending_.remove(socket);
  socket->disconnect(this);
  // The answer outlives the listener: the socket closes itself once sent.
  socket->setParent(nullptr);
  QByteArray out = "HTTP/1.1 " + status + "\r\n" + headers +
                   "Content-Type: text/html; charset=utf-8\r\n"
                   "Cache-Control: no-store\r\n"
                   "Connection: close\r\n"
                   "Content-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body;
  socket->write(out);
  connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
    if (socket->bytesToWrite() == 0)
      socket->disconnectFromHost();
  });
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  QTimer::singleShot(kConnectionTimeoutMs, socket, [socket] { socket->abort(); });
}
