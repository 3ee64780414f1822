// The event-loop sockets under the single-instance channel and the sign-in's
// redirect listener: what is written arrives whole however slowly the peer
// reads, reading pauses at its bound, and a finished answer is not cut off.
#include "platform/socket/SocketListener.h"
#include "platform/socket/StreamSocket.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpSocket>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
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

} // namespace
