#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace platform {

class SocketListener;
class StreamSocket;

// What a newer instance has sent so far, judged before more is read: the
// only request is one short line, so anything longer, or any other line, is
// refused and its connection dropped.
enum class InstanceRequest { Incomplete, Quit, Refused };
inline constexpr int kMaxInstanceRequestBytes = 64;
InstanceRequest judgeInstanceRequest(const QByteArray &received);

// One running instance per user. The running instance listens on a local
// socket in the user's private runtime folder; a starting instance asks it
// to quit and waits for it to go, then takes the socket over. Only a peer
// running as the same user is obeyed, and no process is ever signalled or
// looked up by name.
class SingleInstance : public QObject {
  Q_OBJECT
public:
  // socketPath empty: privateRuntime() + "/instance.sock", or no socket at all
  // when there is no private folder (socketPath() is then empty).
  explicit SingleInstance(const QString &socketPath = {}, QObject *parent = nullptr);
  ~SingleInstance() override;

  // Asks each older instance to quit, waiting up to waitMs for each to
  // exit before looking for the next. Returns how many were asked.
  int terminateOlderInstances(int waitMs = 3000);

  // Starts answering newer instances. False (with a warning) when the
  // socket cannot be made.
  bool listen();

  QString socketPath() const { return path_; }

  // How long a connection may stay open without a complete request before
  // it is dropped (5 s unless set).
  void setRequestTimeoutMs(int ms) { requestTimeoutMs_ = ms; }

signals:
  // A newer instance of the same user asked this one to quit.
  void quitRequested();

private:
  void onConnection(StreamSocket *socket);
  void closeServer();

  QString path_;
  SocketListener *server_ = nullptr;
  // The socket file this instance made, so that only that one is removed.
  quint64 fileDevice_ = 0;
  quint64 fileInode_ = 0;
  int requestTimeoutMs_ = 5000;
};

} // namespace platform
