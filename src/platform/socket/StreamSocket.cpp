#include "platform/socket/StreamSocket.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr qsizetype kReadChunk = 16 * 1024;
} // namespace

StreamSocket::StreamSocket(int fd, QObject *parent) : QObject(parent), fd_(fd) {
  if (fd_ < 0)
    return;
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  reader_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(reader_, &QSocketNotifier::activated, this, &StreamSocket::onReadable);
  writer_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
  writer_->setEnabled(false);
  connect(writer_, &QSocketNotifier::activated, this, &StreamSocket::sendQueued);
}

StreamSocket::~StreamSocket() {
  closeNow();
}

void StreamSocket::setReadLimit(qsizetype bytes) {
  readLimit_ = qMax<qsizetype>(1, bytes);
  if (reader_ && !finishing_)
    reader_->setEnabled(in_.size() < readLimit_);
}

QByteArray StreamSocket::takeReceived() {
  QByteArray taken;
  taken.swap(in_);
  if (reader_)
    reader_->setEnabled(true);
  return taken;
}

void StreamSocket::onReadable() {
  if (fd_ < 0)
    return;
  // While finishing, what arrives is read only to be dropped.
  const qsizetype room = finishing_ ? kReadChunk : qMin(kReadChunk, readLimit_ - in_.size());
  if (room <= 0) {
    reader_->setEnabled(false); // taking some turns it on again
    return;
  }
  char buffer[kReadChunk];
  const ssize_t n = ::recv(fd_, buffer, size_t(room), 0);
  if (n > 0) {
    if (finishing_)
      return;
    in_.append(buffer, n);
    Q_EMIT readyRead();
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
    return;
  // The peer closed its end, or the connection failed.
  abort();
}

void StreamSocket::write(const QByteArray &data) {
  if (fd_ < 0 || finishing_ || data.isEmpty())
    return;
  out_ += data;
  if (!writer_->isEnabled())
    sendQueued();
}

void StreamSocket::finish() {
  if (fd_ < 0 || finishing_)
    return;
  finishing_ = true;
  in_.clear();
  reader_->setEnabled(true);
  if (!writer_->isEnabled())
    sendQueued();
}

void StreamSocket::sendQueued() {
  if (fd_ < 0)
    return;
  while (!out_.isEmpty()) {
    const ssize_t n = ::send(fd_, out_.constData(), size_t(out_.size()), MSG_NOSIGNAL);
    if (n > 0) {
      out_.remove(0, n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      writer_->setEnabled(true);
      return;
    }
    // The peer is gone. Closing is left to the event loop, so a write never
    // signals inside its caller.
    out_.clear();
    writer_->setEnabled(false);
    QMetaObject::invokeMethod(this, &StreamSocket::abort, Qt::QueuedConnection);
    return;
  }
  writer_->setEnabled(false);
  if (finishing_)
    ::shutdown(fd_, SHUT_WR);
}

void StreamSocket::abort() {
  if (fd_ < 0)
    return;
  closeNow();
  Q_EMIT disconnected();
}

void StreamSocket::closeNow() {
  if (fd_ < 0)
    return;
  // The notifiers stop before the descriptor they watch closes; they may be
  // the ones signalling now, so they go later.
  for (QSocketNotifier *n : {reader_, writer_}) {
    n->setEnabled(false);
    n->deleteLater();
  }
  reader_ = writer_ = nullptr;
  ::close(fd_);
  fd_ = -1;
  out_.clear();
}

} // namespace platform
