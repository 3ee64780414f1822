#pragma once

#include <QObject>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

namespace platform {
class SocketListener;
class StreamSocket;
} // namespace platform

// The sign-in's redirect target: a small HTTP listener on 127.0.0.1 with a
// port of its own. It accepts only a GET of its callback path that carries
// the expected state, answers that one request (sending the browser on to
// the success page), reports its query once and stops listening. Anything
// else is answered with an error and changes nothing.
class LoopbackRedirectListener : public QObject {
  Q_OBJECT
public:
  explicit LoopbackRedirectListener(QObject *parent = nullptr);
  ~LoopbackRedirectListener() override;

  // Starts listening; false with the reason when no port could be had.
  bool start(QString *error);
  void stop();
  bool isListening() const;

  // http://127.0.0.1:<port>/oauth2callback
  QUrl redirectUrl() const;
  void setExpectedState(const QString &state) { state_ = state; }
  // Where the browser goes once the redirect has been taken; a page of
  // our own when it is not an https address.
  void setSuccessPage(const QUrl &url) { successPage_ = url; }

  static constexpr int kMaxRequestHead = 8 * 1024;

Q_SIGNALS:
  // The accepted redirect's query ("code" or "error", and "state").
  void redirectReceived(const QUrlQuery &query);

private:
  void onConnection(platform::StreamSocket *socket);
  void onReadable(platform::StreamSocket *socket);
  void answer(platform::StreamSocket *socket, const QByteArray &status, const QByteArray &headers,
              const QByteArray &body);
  void handleRequest(platform::StreamSocket *socket, const QByteArray &head);

  platform::SocketListener *server_ = nullptr;
  quint16 port_ = 0;
  QString state_;
  QUrl successPage_;
  // Connections whose request has not been answered yet.
  QSet<platform::StreamSocket *> pending_;
  bool done_ = false;
};
