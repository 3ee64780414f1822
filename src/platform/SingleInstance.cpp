#include "platform/SingleInstance.h"

#include "platform/Folders.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kQuitRequest[] = "quit\n";
constexpr char kQuitAnswer[] = "bye\n";
constexpr int kMaxOlderInstances = 16;

bool peerIsSameUser(qintptr fd) {
  struct ucred cred {};
  socklen_t len = sizeof(cred);
  if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return false;
  return cred.uid == ::getuid();
}

} // namespace

InstanceRequest judgeInstanceRequest(const QByteArray &received) {
  const qsizetype end = received.indexOf('\n');
  if (end < 0)
    return received.size() < kMaxInstanceRequestBytes ? InstanceRequest::Incomplete
                                                      : InstanceRequest::Refused;
  if (end >= kMaxInstanceRequestBytes)
    return InstanceRequest::Refused;
  return received.left(end + 1) == kQuitRequest ? InstanceRequest::Quit : InstanceRequest::Refused;
}

namespace {
QString standardSocketPath() {
  const QString folder = Folders::privateRuntime();
  return folder.isEmpty() ? QString() : folder + "/instance.sock";
}
} // namespace

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent)
    : QObject(parent), path_(socketPath.isEmpty() ? standardSocketPath() : socketPath) {}

SingleInstance::~SingleInstance() {
  if (server_)
    server_->close();
}

int SingleInstance::terminateOlderInstances(int waitMs) {
  int asked = 0;
  if (path_.isEmpty())
    return 0; // no private folder: no older instance can be found either
  for (int round = 0; round < kMaxOlderInstances; ++round) {
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(500))
      break; // nobody listens (or a stale socket file is left)
    if (!peerIsSameUser(socket.socketDescriptor()))
      break; // never obey, nor talk to, another user's socket
    ++asked;
    socket.write(kQuitRequest);
    socket.flush();
    // The older instance answers, then exits; its end of the socket closes
    // when its process is gone.
    QDeadlineTimer deadline(waitMs);
    while (socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired())
      socket.waitForDisconnected(int(qMax<qint64>(1, deadline.remainingTime())));
    if (socket.state() == QLocalSocket::ConnectedState) {
      socket.abort();
      break; // it did not quit in time: not asked again, not waited for
    }
  }
  return asked;
}

bool SingleInstance::listen() {
  if (server_)
    return server_->isListening();
  if (path_.isEmpty()) {
    qWarning("Korvel: no private folder for the single-instance socket: this instance runs "
             "alone and a newer one cannot replace it.");
    return false;
  }
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(path_)) {
    // A socket file left behind by an instance that is gone.
    QLocalServer::removeServer(path_);
    if (!server_->listen(path_))
      return false;
  }
  QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
  return true;
}

void SingleInstance::onNewConnection() {
  while (QLocalSocket *socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsSameUser(socket->socketDescriptor())) {
      socket->abort();
      continue;
    }
    // Nothing a peer sends is held beyond one short line, nor for long.
    socket->setReadBufferSize(kMaxInstanceRequestBytes);
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
    deadline->start(requestTimeoutMs_);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, deadline] {
      if (!deadline->isActive())
        return; // answered already
      switch (judgeInstanceRequest(socket->peek(kMaxInstanceRequestBytes))) {
      case InstanceRequest::Incomplete:
        return;
      case InstanceRequest::Refused:
        deadline->stop();
        socket->abort();
        return;
      case InstanceRequest::Quit:
        deadline->stop();
        socket->readAll();
        socket->write(kQuitAnswer);
        socket->flush();
        // The socket stays open until this process exits, which tells the
        // newer instance that we are gone.
        server_->close();
        emit quitRequested();
        return;
      }
    });
  }
}

} // namespace platform
