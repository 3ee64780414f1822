#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

namespace platform {

class StreamSocket;

// Accepts the connections of a listening stream socket on the event loop
// of the thread that made it.
class SocketListener : public QObject {
  Q_OBJECT
public:
  // Takes over `fd`, a socket that listens already; closed with this object.
  explicit SocketListener(int fd, QObject *parent = nullptr);
  ~SocketListener() override;

  // A listening socket on 127.0.0.1 at a port the system picks; -1 (and
  // the reason) when there is none.
  static int listenOnLoopback(QString *error);
  // The local port `fd` is bound to, 0 when it has none.
  static quint16 localPort(int fd);

  bool isListening() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  // Stops listening; connections already accepted stay.
  void close();

Q_SIGNALS:
  // A new connection, a child of the listener until given another parent.
  void accepted(platform::StreamSocket *socket);

private:
  void onReadable();

  int fd_;
  QSocketNotifier *notifier_ = nullptr;
  // Runs while accepting is paused: with no descriptor (or memory) to be
  // had, a waiting connection keeps the socket readable, and waking for it
  // on every turn of the event loop would spin until one frees.
  QTimer *retry_ = nullptr;
};

} // namespace platform
