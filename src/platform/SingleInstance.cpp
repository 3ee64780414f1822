#include "platform/SingleInstance.h"

#include "platform/Folders.h"
#include "platform/socket/SocketListener.h"
#include "platform/socket/StreamSocket.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kQuitRequest[] = "quit\n";
constexpr char kQuitAnswer[] = "bye\n";
constexpr int kMaxOlderInstances = 16;
constexpr int kConnectTimeoutMs = 500;

bool peerIsSameUser(int fd) {
  struct ucred cred {};
  socklen_t len = sizeof(cred);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return false;
  return cred.uid == ::getuid();
}

bool socketAddress(const QByteArray &path, sockaddr_un *address) {
  *address = {};
  address->sun_family = AF_UNIX;
  if (path.isEmpty() || size_t(path.size()) >= sizeof(address->sun_path))
    return false;
  std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
  return true;
}

// A connection to whoever listens at `path`, -1 when nobody does (or a
// stale socket file is left). A listener whose backlog is full is waited
// for a little.
int connectTo(const QByteArray &path) {
  sockaddr_un address;
  if (!socketAddress(path, &address))
    return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  const timeval wait{0, kConnectTimeoutMs * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Waits until the peer closes its end, reading (and dropping) its answer;
// false when it is still connected at the deadline.
bool waitUntilClosed(int fd, int waitMs) {
  QDeadlineTimer deadline(waitMs);
  char buffer[256];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime())));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return false; // the deadline passed
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
      return true;
  }
}

// Listens at `path`, a socket file only this user can open. A file left
// there by an instance that is gone is replaced.
int listenAt(const QByteArray &path) {
  sockaddr_un address;
  if (!socketAddress(path, &address))
    return -1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
      return -1;
    // The file takes the socket's mode when it is made (less the umask), so
    // it is never open to others, not even for a moment.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
        ::listen(fd, SOMAXCONN) == 0)
      return fd;
    ::close(fd);
    if (attempt == 0)
      ::unlink(path.constData());
  }
  return -1;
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
  closeServer();
}

int SingleInstance::terminateOlderInstances(int waitMs) {
  int asked = 0;
  if (path_.isEmpty())
    return 0; // no private folder: no older instance can be found either
  const QByteArray path = QFile::encodeName(path_);
  for (int round = 0; round < kMaxOlderInstances; ++round) {
    const int fd = connectTo(path);
    if (fd < 0)
      break; // nobody listens (or a stale socket file is left)
    if (!peerIsSameUser(fd)) {
      ::close(fd);
      break; // never obey, nor talk to, another user's socket
    }
    ++asked;
    const bool sent = ::send(fd, kQuitRequest, sizeof kQuitRequest - 1, MSG_NOSIGNAL) ==
                      ssize_t(sizeof kQuitRequest - 1);
    // The older instance answers, then exits; its end of the socket closes
    // when its process is gone.
    const bool gone = sent && waitUntilClosed(fd, waitMs);
    ::close(fd);
    if (!gone)
      break; // it did not quit in time: not asked again, not waited for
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
  const QByteArray path = QFile::encodeName(path_);
  const int fd = listenAt(path);
  if (fd < 0)
    return false;
  ::chmod(path.constData(), S_IRUSR | S_IWUSR);
  struct stat st {};
  if (::stat(path.constData(), &st) == 0) {
    fileDevice_ = st.st_dev;
    fileInode_ = st.st_ino;
  }
  server_ = new SocketListener(fd, this);
  connect(server_, &SocketListener::accepted, this, &SingleInstance::onConnection);
  return true;
}

void SingleInstance::closeServer() {
  if (!server_ || !server_->isListening())
    return;
  server_->close();
  // The file goes with the socket, unless a newer instance has put its own
  // in its place already.
  const QByteArray path = QFile::encodeName(path_);
  struct stat st {};
  if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == fileDevice_ &&
      st.st_ino == fileInode_)
    ::unlink(path.constData());
}

void SingleInstance::onConnection(StreamSocket *socket) {
  connect(socket, &StreamSocket::disconnected, socket, &QObject::deleteLater);
  if (!peerIsSameUser(socket->descriptor())) {
    socket->abort();
    return;
  }
  // Nothing a peer sends is held beyond one short line, nor for long.
  socket->setReadLimit(kMaxInstanceRequestBytes);
  auto *deadline = new QTimer(socket);
  deadline->setSingleShot(true);
  connect(deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
  deadline->start(requestTimeoutMs_);
  connect(socket, &StreamSocket::readyRead, this, [this, socket, deadline] {
    if (!deadline->isActive())
      return; // answered already
    switch (judgeInstanceRequest(socket->received())) {
    case InstanceRequest::Incomplete:
      return;
    case InstanceRequest::Refused:
      deadline->stop();
      socket->abort();
      return;
    case InstanceRequest::Quit:
      deadline->stop();
      socket->takeReceived();
      socket->write(kQuitAnswer);
      // The socket stays open until this process exits, which tells the
      // newer instance that we are gone.
      closeServer();
      emit quitRequested();
      return;
    }
  });
}

} // namespace platform
