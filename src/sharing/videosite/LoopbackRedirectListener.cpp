/*
 * Takes one browser redirect over plain HTTP on the loopback address. start() opens the port,
 * onConnection() parks each socket in pending_, onReadable() waits there for a whole request head,
 * handleRequest() checks it, and answer() replies and lets the socket go. The expected state and
 * the success page have to be set before the redirect arrives, because handleRequest() reads them
 * then. Nothing clears done_ once a redirect has been accepted, so one object takes one redirect
 * in its life.
 */
#include "sharing/videosite/LoopbackRedirectListener.h"

#include "platform/socket/SocketListener.h"
#include "platform/socket/StreamSocket.h"

#include <QCryptographicHash>
#include <QTimer>

using platform::SocketListener;
using platform::StreamSocket;

namespace {

const QString kCallbackPath = QStringLiteral("/oauth2callback");
constexpr int kConnectionTimeoutMs = 15000;

// Compares two texts in time that does not depend on where they differ.
bool sameSecret(const QString &a, const QString &b) {
  // Hashing gives both sides 32 bytes, so the loop below runs the same number of rounds whatever
  // the lengths of the texts.
  const QByteArray x = QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256);
  const QByteArray y = QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256);
  unsigned char diff = 0;
  for (int i = 0; i < x.size(); ++i)
    diff |= static_cast<unsigned char>(x[i] ^ y[i]);
  // An empty text matches nothing, so a request without a state is refused even while no expected
  // state has been set.
  return diff == 0 && !a.isEmpty();
}

QByteArray page(const char *text) {
  return QByteArray("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Korvel</title>"
                    "</head><body><p>") +
         text + "</p></body></html>";
}

} // namespace

LoopbackRedirectListener::LoopbackRedirectListener(QObject *parent) : QObject(parent) {}

LoopbackRedirectListener::~LoopbackRedirectListener() {
  stop();
}

bool LoopbackRedirectListener::start(QString *error) {
  if (isListening())
    return true;
  const int fd = SocketListener::listenOnLoopback(error);
  if (fd < 0)
    return false;
  delete server_;
  server_ = new SocketListener(fd, this);
  // redirectUrl() is built from this port, so its result is of use only after start() has
  // succeeded.
  port_ = SocketListener::localPort(fd);
  connect(server_, &SocketListener::accepted, this, &LoopbackRedirectListener::onConnection);
  return true;
}

void LoopbackRedirectListener::stop() {
  if (server_)
    server_->close();
  const auto sockets = pending_.values();
  pending_.clear();
  for (StreamSocket *s : sockets) {
    // Detaches the handlers from onConnection() first, so that abort() cannot run the disconnected
    // handler while the sockets are being cleared away.
    s->disconnect(this);
    s->abort();
    s->deleteLater();
  }
}

bool LoopbackRedirectListener::isListening() const {
  return server_ && server_->isListening();
}

QUrl LoopbackRedirectListener::redirectUrl() const {
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  url.setHost(QStringLiteral("127.0.0.1"));
  url.setPort(port_);
  url.setPath(kCallbackPath);
  return url;
}

void LoopbackRedirectListener::onConnection(StreamSocket *socket) {
  if (done_) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  pending_.insert(socket);
  // Enough for the longest head allowed and its blank line, and one byte
  // more to tell a longer one.
  socket->setReadLimit(kMaxRequestHead + 5);
  connect(socket, &StreamSocket::readyRead, this, [this, socket] { onReadable(socket); });
  connect(socket, &StreamSocket::disconnected, this, [this, socket] {
    pending_.remove(socket);
    socket->deleteLater();
  });
  // A connection that never completes its request is dropped.
  QTimer::singleShot(kConnectionTimeoutMs, socket, [this, socket] {
    if (pending_.contains(socket))
      socket->abort(); // and goes as it disconnects
  });
}

void LoopbackRedirectListener::onReadable(StreamSocket *socket) {
  if (!pending_.contains(socket))
    return;
  const QByteArray &received = socket->received();
  const qsizetype end = received.indexOf("\r\n\r\n");
  if (end < 0) {
    if (received.size() > kMaxRequestHead)
      answer(socket, "431 Request Header Fields Too Large", {}, page("Request too large."));
    return;
  }
  const QByteArray head = received.left(end);
  // A head slightly over the limit can arrive together with its blank line: 8193 bytes plus 4 just
  // fit the read limit of 8197. The size is therefore checked here as well.
  if (head.size() > kMaxRequestHead) {
    answer(socket, "431 Request Header Fields Too Large", {}, page("Request too large."));
    return;
  }
  handleRequest(socket, head);
}

void LoopbackRedirectListener::handleRequest(StreamSocket *socket, const QByteArray &head) {
  const qsizetype lineEnd = head.indexOf("\r\n");
  // "GET /oauth2callback?state=x HTTP/1.1" splits into three parts; a doubled space gives a
  // fourth, empty one and the request is refused.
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
  // Checked before done_ is set, so a request with the wrong state leaves the listener waiting for
  // the real redirect.
  if (!sameSecret(state, state_)) {
    answer(socket, "400 Bad Request", {},
           page("This sign-in answer does not belong to Korvel's sign-in and was refused."));
    return;
  }
  done_ = true;
  // A redirect without a code, such as a refusal by the user, is still the one accepted answer;
  // only the page shown differs.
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

void LoopbackRedirectListener::answer(StreamSocket *socket, const QByteArray &status,
                                      const QByteArray &headers, const QByteArray &body) {
  // Taken out of pending_ before anything is sent, because OAuthSignIn calls stop() as soon as it
  // hears of the redirect, and stop() aborts every socket still in the set.
  pending_.remove(socket);
  socket->disconnect(this);
  // The answer outlives the listener: the socket closes itself once sent
  // and the browser has closed its end, or at the latest after a while.
  socket->setParent(nullptr);
  QByteArray out = "HTTP/1.1 " + status + "\r\n" + headers +
                   "Content-Type: text/html; charset=utf-8\r\n"
                   "Cache-Control: no-store\r\n"
                   "Connection: close\r\n"
                   "Content-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body;
  connect(socket, &StreamSocket::disconnected, socket, &QObject::deleteLater);
  socket->write(out);
  socket->finish();
  // The timer belongs to the socket and its handler captures nothing else, so it works after the
  // listener is gone and lapses if the socket is deleted earlier.
  QTimer::singleShot(kConnectionTimeoutMs, socket, [socket] { socket->abort(); });
}
