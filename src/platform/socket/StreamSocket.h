#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace platform {

// One connected stream socket (a Unix socket or a TCP connection), read and
// written from the event loop of the thread that made it. What arrives is
// kept until taken, up to a bound: past it nothing more is read from the
// system until some is taken. What is written goes out as the peer takes it.
class StreamSocket : public QObject {
  Q_OBJECT
public:
  // Takes over `fd`, a connected socket; it is made non-blocking and closed
  // with this object.
  explicit StreamSocket(int fd, QObject *parent = nullptr);
  ~StreamSocket() override;

  int descriptor() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }

  // How much is held before reading pauses (64 KiB unless set).
  void setReadLimit(qsizetype bytes);
  const QByteArray &received() const { return in_; }
  QByteArray takeReceived();

  void write(const QByteArray &data);
  // Once what was written has gone, ends this side's sending; whatever the
  // peer still sends is dropped, and the socket closes when the peer closes
  // its end (so an answer is not cut short by a reset). The owner bounds
  // how long that may take.
  void finish();
  // Closes at once; what was not sent is dropped.
  void abort();

Q_SIGNALS:
  void readyRead();
  // The socket has closed: the peer closed its end, the connection failed,
  // or abort(). Emitted once. Receivers must not delete the socket
  // directly (deleteLater() is fine).
  void disconnected();

private:
  void onReadable();
  void sendQueued();
  void closeNow();

  int fd_;
  QSocketNotifier *reader_ = nullptr;
  QSocketNotifier *writer_ = nullptr;
  QByteArray in_;
  QByteArray out_;
  qsizetype readLimit_ = 64 * 1024;
  bool finishing_ = false;
};

} // namespace platform
