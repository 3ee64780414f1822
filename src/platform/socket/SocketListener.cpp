#include "platform/socket/SocketListener.h"

#include "platform/socket/StreamSocket.h"

#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// How long accepting pauses when the process is out of descriptors or
// memory: a waiting connection is served soon after one frees, and the
// listener wakes a few times a second meanwhile.
constexpr int kRetryMs = 250;

// Errors of the connection being taken, not of the listener: that one is
// gone and the next may be fine. Linux passes the network errors pending on
// a new TCP connection out of accept().
bool connectionFailed(int error) {
  switch (error) {
  case EINTR:
  case ECONNABORTED:
  case EPROTO:
  case ENETDOWN:
  case ENOPROTOOPT:
  case EHOSTDOWN:
  case ENONET:
  case EHOSTUNREACH:
  case EOPNOTSUPP:
  case ENETUNREACH:
    return true;
  default:
    return false;
  }
}

} // namespace

SocketListener::SocketListener(int fd, QObject *parent) : QObject(parent), fd_(fd) {
  if (fd_ < 0)
    return;
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &SocketListener::onReadable);
  retry_ = new QTimer(this);
  retry_->setSingleShot(true);
  retry_->setInterval(kRetryMs);
  connect(retry_, &QTimer::timeout, this, [this] {
    if (notifier_)
      notifier_->setEnabled(true);
  });
}

SocketListener::~SocketListener() {
  close();
}

int SocketListener::listenOnLoopback(QString *error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
        ::listen(fd, SOMAXCONN) == 0)
      return fd;
  }
  const int reason = errno;
  if (fd >= 0)
    ::close(fd);
  if (error)
    *error = QString::fromLocal8Bit(std::strerror(reason));
  return -1;
}

quint16 SocketListener::localPort(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
    return 0;
  if (address.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port);
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6 *>(&address)->sin6_port);
  return 0;
}

void SocketListener::close() {
  if (fd_ < 0)
    return;
  retry_->stop();
  notifier_->setEnabled(false);
  notifier_->deleteLater(); // it may be the one signalling now
  notifier_ = nullptr;
  ::close(fd_);
  fd_ = -1;
}

void SocketListener::onReadable() {
  while (fd_ >= 0) {
    const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (connection < 0) {
      const int error = errno;
      if (connectionFailed(error))
        continue;
      if (error == EAGAIN || error == EWOULDBLOCK)
        return; // none left
      // None can be had now (EMFILE, ENFILE, ENOBUFS, ENOMEM, ...): the
      // connection waits in the queue until accepting resumes.
      notifier_->setEnabled(false);
      retry_->start();
      return;
    }
    Q_EMIT accepted(new StreamSocket(connection, this));
  }
}

} // namespace platform
