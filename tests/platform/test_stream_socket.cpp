// The event-loop sockets under the single-instance channel and the sign-in's
// redirect listener: what is written arrives whole however slowly the peer
// reads, reading pauses at its bound, and a finished answer is not cut off.
#include "platform/socket/SocketListener.h"
#include "platform/socket/StreamSocket.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using platform::SocketListener;
using platform::StreamSocket;
using testing_support::waitUntil;

namespace {

struct Pair {
  StreamSocket *socket; // this end, on the event loop
  int peer;             // the other end, driven by the test
};

Pair socketPair(QObject *owner) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    return {nullptr, -1};
  return {new StreamSocket(fds[0], owner), fds[1]};
}

// Everything the peer can read before `fd` reaches its end, spinning the
// event loop in between so the socket can send.
QByteArray readToEnd(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  QByteArray all;
  bool ended = false;
  waitUntil(
      [&] {
        char buffer[65536];
        for (;;) {
          const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
          if (n > 0) {
            all.append(buffer, n);
            continue;
          }
          ended = n == 0 || (errno != EAGAIN && errno != EINTR);
          return ended;
        }
      },
      30000);
  return ended ? all : all + "<not ended>";
}

TEST(StreamSocket, ALargeAnswerArrivesWholeAndFinishingClosesOnceThePeerHasClosed) {
  QObject owner;
  auto [socket, peer] = socketPair(&owner);
  ASSERT_TRUE(socket);
  int disconnects = 0;
  QObject::connect(socket, &StreamSocket::disconnected, [&] { ++disconnects; });
  // More than the socket buffers hold: most of it waits for the peer.
  QByteArray answer(6 << 20, '\0');
  for (qsizetype i = 0; i < answer.size(); ++i)
    answer[i] = char(i * 7 + i / 4096);
  socket->write(answer.left(1000));
  socket->write(answer.mid(1000));
  socket->finish();
  // What the peer still sends is taken and dropped, not left to reset the
  // connection under the answer.
  ASSERT_EQ(::send(peer, "late body", 9, MSG_NOSIGNAL), 9);
  EXPECT_TRUE(readToEnd(peer) == answer);
  EXPECT_TRUE(socket->isOpen()); // the peer has not closed its end yet
  ::close(peer);
  ASSERT_TRUE(waitUntil([&] { return !socket->isOpen(); }, 10000));
  EXPECT_EQ(disconnects, 1);
  socket->abort(); // closed already: not signalled again
  EXPECT_EQ(disconnects, 1);
}

TEST(StreamSocket, ReadingPausesAtItsBoundAndGoesOnWhenTaken) {
  QObject owner;
  auto [socket, peer] = socketPair(&owner);
  ASSERT_TRUE(socket);
  socket->setReadLimit(10);
  ASSERT_EQ(::send(peer, "0123456789abcdefghij", 20, MSG_NOSIGNAL), 20);
  ASSERT_TRUE(waitUntil([&] { return socket->received().size() == 10; }, 10000));
  QCoreApplication::processEvents();
  EXPECT_EQ(socket->received(), "0123456789");
  EXPECT_EQ(socket->takeReceived(), "0123456789");
  ASSERT_TRUE(waitUntil([&] { return socket->received() == "abcdefghij"; }, 10000));
  // The peer's close is seen once what it sent has been read.
  ::close(peer);
  bool gone = false;
  QObject::connect(socket, &StreamSocket::disconnected, [&] { gone = true; });
  socket->takeReceived();
  EXPECT_TRUE(waitUntil([&] { return gone; }, 10000));
}

TEST(StreamSocket, AWriteToAPeerThatIsGoneEndsInDisconnected) {
  QObject owner;
  auto [socket, peer] = socketPair(&owner);
  ASSERT_TRUE(socket);
  ::close(peer);
  int disconnects = 0;
  QObject::connect(socket, &StreamSocket::disconnected, [&] { ++disconnects; });
  socket->write("hello"); // no SIGPIPE, no signal inside the call
  EXPECT_EQ(disconnects, 0);
  ASSERT_TRUE(waitUntil([&] { return disconnects == 1; }, 10000));
  EXPECT_FALSE(socket->isOpen());
}

TEST(SocketListener, AcceptsLoopbackConnectionsUntilClosed) {
  QString error;
  const int fd = SocketListener::listenOnLoopback(&error);
  ASSERT_GE(fd, 0) << error.toStdString();
  SocketListener listener(fd);
  const quint16 port = SocketListener::localPort(fd);
  ASSERT_NE(port, 0);
  QList<StreamSocket *> accepted;
  QObject::connect(&listener, &SocketListener::accepted, [&](StreamSocket *s) {
    accepted << s;
    QObject::connect(s, &StreamSocket::readyRead, [s] {
      if (s->received().endsWith('\n')) {
        s->write("echo " + s->takeReceived());
        s->finish();
      }
    });
  });
  for (int i = 0; i < 3; ++i) {
    QTcpSocket client;
    QByteArray answer;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { answer += client.readAll(); });
    QObject::connect(&client, &QTcpSocket::connected, [&] { client.write("ping\n"); });
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(
        waitUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 10000));
    EXPECT_EQ(answer, "echo ping\n") << i;
  }
  EXPECT_EQ(accepted.size(), 3);
  listener.close();
  EXPECT_FALSE(listener.isListening());
  QTcpSocket late;
  late.connectToHost(QHostAddress::LocalHost, port);
  EXPECT_FALSE(late.waitForConnected(1000));
}

// Takes every free descriptor of the process (under a lowered soft limit,
// so that there are few to take) until released.
class DescriptorsTaken {
public:
  DescriptorsTaken() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    const int probe = ::dup(0);
    if (probe < 0)
      return;
    ::close(probe);
    rlimit lowered = saved_;
    lowered.rlim_cur = rlim_t(probe) + 16;
    if (lowered.rlim_cur > saved_.rlim_cur || ::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
      return;
    lowered_ = true;
    for (int fd; (fd = ::dup(0)) >= 0;)
      taken_.push_back(fd);
    full_ = errno == EMFILE;
  }
  ~DescriptorsTaken() { release(); }
  bool full() const { return full_; }
  void release() {
    for (int fd : taken_)
      ::close(fd);
    taken_.clear();
    if (lowered_)
      ::setrlimit(RLIMIT_NOFILE, &saved_);
    lowered_ = false;
  }

private:
  rlimit saved_{};
  bool lowered_ = false;
  bool full_ = false;
  std::vector<int> taken_;
};

// With no descriptor to be had, a waiting connection keeps the listening
// socket readable: the listener must not be woken for it on every turn of
// the event loop, only when it tries again, and it serves the connection
// once descriptors are free again.
TEST(SocketListener, OutOfDescriptorsWaitsInsteadOfSpinning) {
  QString error;
  const int fd = SocketListener::listenOnLoopback(&error);
  ASSERT_GE(fd, 0) << error.toStdString();
  SocketListener listener(fd);
  auto *notifier = listener.findChild<QSocketNotifier *>();
  ASSERT_TRUE(notifier);
  int wakes = 0, retries = 0;
  QObject::connect(notifier, &QSocketNotifier::activated, [&] { ++wakes; });
  QList<StreamSocket *> accepted;
  QObject::connect(&listener, &SocketListener::accepted, [&](StreamSocket *s) { accepted << s; });

  // The client's end is made before the table fills; the connection then
  // waits in the listener's queue.
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(SocketListener::localPort(fd));
  DescriptorsTaken taken;
  ASSERT_TRUE(taken.full());
  ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
  ASSERT_EQ(::send(client, "ping", 4, MSG_NOSIGNAL), 4);

  // Waits for the first wake-up (with the table full it accepts nothing),
  // then turns the loop a bounded number of times.
  const bool woke = waitUntil([&] { return wakes > 0; }, 10000);
  if (auto *retry = listener.findChild<QTimer *>())
    QObject::connect(retry, &QTimer::timeout, [&] { ++retries; });
  for (int turn = 0; turn < 200; ++turn)
    QCoreApplication::processEvents();
  const int wakesWhileFull = wakes, retriesWhileFull = retries;
  const qsizetype acceptedWhileFull = accepted.size();
  taken.release();
  EXPECT_TRUE(woke);
  EXPECT_EQ(acceptedWhileFull, 0);
  // Every wake-up past the first follows a retry, not a turn of the loop.
  EXPECT_LE(wakesWhileFull, retriesWhileFull + 1)
      << wakesWhileFull << " wake-ups in 200 turns, " << retriesWhileFull << " retries";

  ASSERT_TRUE(waitUntil([&] { return accepted.size() == 1; }, 20000));
  StreamSocket *served = accepted[0];
  ASSERT_TRUE(waitUntil([&] { return served->received() == "ping"; }, 10000));
  served->write("pong");
  char answer[4] = {};
  pollfd p{client, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 10000), 1);
  EXPECT_EQ(::recv(client, answer, 4, 0), 4);
  EXPECT_EQ(QByteArray(answer, 4), "pong");
  ::close(client);
}

} // namespace
