/*
 * Checks how the program gets itself started at login and how a newly started copy makes an
 * already running one give way. The first half covers the desktop entry: where it is written, how
 * the program path is quoted in it, and which program it names. The second half drives the
 * handover over a local socket: one side listens on a path, a peer connects and sends a quit line,
 * and the listener signals the request, answers and gives up its socket file. Each socket test
 * uses its own file name, so none meets a listener of another.
 */
#include "platform/Autostart.h"
#include "platform/Folders.h"
#include "platform/SingleInstance.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

TEST(Autostart, WritesTheEntryUnderTheUsersConfigFolder) {
  // Needs XDG_CONFIG_HOME to be set for the test run; unset, it reads as empty and the expected
  // path would begin at /autostart.
  const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/korvel.desktop";
  EXPECT_EQ(platform::Autostart::entryPath(), expected);
  ASSERT_TRUE(platform::Autostart::enable("/opt/Korvel Apps/bin/korvel"));
  QFile f(expected);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
  EXPECT_TRUE(text.contains("Exec=\"/opt/Korvel Apps/bin/korvel\"\n"));
  EXPECT_TRUE(platform::Autostart::isEnabled());
}

// The entry is unescaped twice, first as a desktop-file string and then as a quoted Exec argument,
// so a special character needs two backslashes in the file. The path /a/$HOME/k is stored with
// \\$HOME, which the first pass turns into \$HOME and the second into a literal $HOME.
TEST(Autostart, QuotesCharactersTheShellWouldInterpret) {
  struct Case {
    const char *path, *exec;
  } cases[] = {{"/usr/bin/korvel", "\"/usr/bin/korvel\""},
               {"/a/$HOME/k", "\"/a/\\\\$HOME/k\""},
               {"/a/`x`/k", "\"/a/\\\\`x\\\\`/k\""},
               {"/a/\"q\"/k", "\"/a/\\\\\"q\\\\\"/k\""}};
  for (const auto &c : cases)
    EXPECT_EQ(platform::Autostart::execValue(c.path), c.exec) << c.path;
  // A line break would end the Exec line and let the rest of the path become a key of its own, so
  // such a path is refused rather than quoted.
  EXPECT_FALSE(platform::Autostart::enable("/bin/korvel\nExec=/bin/evil"));
}

TEST(Autostart, StartsTheRunCommandThatStartedTheProgram) {
  QTemporaryDir dir;
  const QString script = dir.path() + "/run-with-standin.sh";
  const QString plain = dir.path() + "/notes.txt";
  for (const QString &path : {script, plain}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
  }
  // Both files have the same content, so the execute permission is all that tells the accepted
  // script from the refused notes file.
  QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
  const QString self = "/opt/korvel/bin/korvel";
  // The last row is a directory, which normally has execute permission too, so that permission
  // alone must not be enough to accept a path.
  const struct {
    QString command, started;
  } cases[] = {
      {QString(), self},
      {script, script},
      {"run-with-standin.sh", self}, // relative: not followed
      {dir.path() + "/missing.sh", self},
      {plain, self}, // not executable
      {dir.path(), self},
  };
  // The variable belongs to the whole process, so its value is put back at the end. A null array
  // means it was unset, which differs from set but empty.
  const QByteArray before = qgetenv("KORVEL_AUTOSTART_COMMAND");
  for (const auto &c : cases) {
    if (c.command.isNull())
      qunsetenv("KORVEL_AUTOSTART_COMMAND");
    else
      qputenv("KORVEL_AUTOSTART_COMMAND", c.command.toUtf8());
    EXPECT_EQ(platform::Autostart::programToStart(self), c.started) << c.command.toStdString();
  }
  if (before.isNull())
    qunsetenv("KORVEL_AUTOSTART_COMMAND");
  else
    qputenv("KORVEL_AUTOSTART_COMMAND", before);
}

TEST(SingleInstance, ANewerInstanceAsksTheOlderOneToQuit) {
  const QString path = platform::Folders::privateTemp() + "/test-instance.sock";
  platform::SingleInstance older(path);
  ASSERT_TRUE(older.listen());
  EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                        QFileDevice::ReadGroup | QFileDevice::WriteGroup),
            QFileDevice::Permissions{});
  QSignalSpy quit(&older, &platform::SingleInstance::quitRequested);
  // The newer one blocks while it waits, so it runs on its own thread here;
  // the older one answers from this thread's event loop.
  int asked = -1;
  // The second instance is created inside the thread because Qt's sockets must be used in the
  // thread they belong to. The count it writes is read only after the join, so the two threads
  // never touch it together.
  std::thread newer([&] {
    platform::SingleInstance n(path);
    asked = n.terminateOlderInstances(300);
  });
  ASSERT_TRUE(testing_support::waitUntil([&] { return quit.size() == 1; }));
  newer.join();
  EXPECT_EQ(asked, 1); // did not go away in time (it is still running here): not asked again
}

TEST(SingleInstance, NobodyListeningMeansNothingToAskAndAStaleSocketIsReplaced) {
  const QString path = platform::Folders::privateTemp() + "/stale.sock";
  {
    // An ordinary file stands at the path, so connecting fails and the count is 0; listening then
    // has to clear it away, since a socket cannot be bound to a name that exists.
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  }
  platform::SingleInstance first(path);
  EXPECT_EQ(first.terminateOlderInstances(100), 0);
  EXPECT_TRUE(first.listen());
}

TEST(SingleInstance, ASocketLeftByAnInstanceThatDiedIsReplacedWithAPrivateOne) {
  const QString path = platform::Folders::privateTemp() + "/died.sock";
  {
    // Bound and listened on, then closed without removing its file, as a
    // killed instance leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The terminating null is not copied; it comes from the zeroed structure, which requires the
    // path to be shorter than sun_path.
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ::close(fd);
  }
  platform::SingleInstance next(path);
  EXPECT_EQ(next.terminateOlderInstances(3000), 0);
  ASSERT_TRUE(next.listen());
  struct stat st {};
  // lstat does not follow links, so the type and mode checked are those of the path itself.
  ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  QLocalSocket peer;
  peer.connectToServer(path);
  EXPECT_TRUE(peer.waitForConnected(3000));
}

TEST(SingleInstance, TheQuitIsAnsweredAndOnlyTheInstancesOwnSocketFileGoesWithIt) {
  const QString path = platform::Folders::privateTemp() + "/handover.sock";
  auto older = std::make_unique<platform::SingleInstance>(path);
  ASSERT_TRUE(older->listen());
  QSignalSpy quit(older.get(), &platform::SingleInstance::quitRequested);
  QLocalSocket newer;
  newer.connectToServer(path);
  ASSERT_TRUE(newer.waitForConnected(3000));
  newer.write("quit\n");
  QByteArray answer;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    // The answer may arrive in pieces, so it is collected across the polls.
    answer += newer.readAll();
    return quit.size() == 1 && answer == "bye\n";
  }));
  // The older one stops listening and takes its file along; its answer's
  // connection stays until it is gone.
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(newer.state(), QLocalSocket::ConnectedState);

  // One that never answered is replaced by force; when it ends at last, it
  // leaves the file of the one that replaced it alone.
  auto stuck = std::make_unique<platform::SingleInstance>(path);
  ASSERT_TRUE(stuck->listen());
  platform::SingleInstance current(path);
  ASSERT_TRUE(current.listen());
  // Both old instances end while the current one holds the path. Ending the first one also closes
  // the connection it answered on, which is how the waiting peer learns that it has gone.
  stuck.reset();
  older.reset();
  EXPECT_TRUE(testing_support::waitUntil(
      [&] { return newer.state() == QLocalSocket::UnconnectedState; }, 10000));
  ASSERT_TRUE(QFile::exists(path));
  // The file's existence alone would not show whose it is; a request sent through it must reach
  // the current instance.
  QSignalSpy currentQuit(&current, &platform::SingleInstance::quitRequested);
  QLocalSocket third;
  third.connectToServer(path);
  ASSERT_TRUE(third.waitForConnected(3000));
  third.write("quit\n");
  EXPECT_TRUE(testing_support::waitUntil([&] { return currentQuit.size() == 1; }));
}

TEST(SingleInstance, APeerThatSendsTooMuchOrNothingIsDroppedAndTheRealRequestStillWorks) {
  const QString path = platform::Folders::privateTemp() + "/guarded.sock";
  platform::SingleInstance running(path);
  // Short enough that the silent and unfinished peers are dropped well within the ten seconds
  // allowed for each case.
  running.setRequestTimeoutMs(300);
  ASSERT_TRUE(running.listen());
  QSignalSpy quit(&running, &platform::SingleInstance::quitRequested);

  struct Case {
    const char *name;
    QByteArray sent;
  };
  const Case cases[] = {
      {"a long line without its end", QByteArray(4 << 20, 'q')},
      {"nothing at all", {}},
      {"the start of a request, never finished", "qu"},
      {"another line", "open /etc/passwd\n"},
      {"the request after a long line", QByteArray(200, ' ') + "quit\n"},
  };
  for (const Case &c : cases) {
    QLocalSocket peer;
    peer.connectToServer(path);
    ASSERT_TRUE(peer.waitForConnected(3000)) << c.name;
    if (!c.sent.isEmpty())
      peer.write(c.sent);
    // The peer keeps its end open: only the running instance can end this.
    EXPECT_TRUE(testing_support::waitUntil(
        [&] {
          // Keeps pushing out the four-megabyte case, which does not fit in one write, while
          // waiting for the other end to close.
          peer.waitForBytesWritten(10);
          return peer.state() == QLocalSocket::UnconnectedState;
        },
        10000))
        << c.name;
    EXPECT_EQ(quit.size(), 0) << c.name;
  }

  // A well-formed request from a newer instance is still obeyed.
  QLocalSocket newer;
  newer.connectToServer(path);
  ASSERT_TRUE(newer.waitForConnected(3000));
  newer.write("quit\n");
  ASSERT_TRUE(testing_support::waitUntil([&] { return quit.size() == 1; }, 3000));
}

TEST(SingleInstance, RequestsAreJudgedOnAShortPrefix) {
  using platform::InstanceRequest;
  // Incomplete means that more bytes could still make a valid request. One byte below the limit
  // there is room for a line end; at the limit without one, the request is refused. The line must
  // match exactly, so a trailing space refuses it, while bytes after the first line end are
  // ignored.
  const struct {
    QByteArray received;
    InstanceRequest judged;
  } cases[] = {
      {"", InstanceRequest::Incomplete},
      {"qui", InstanceRequest::Incomplete},
      {"quit\n", InstanceRequest::Quit},
      {"quit\nmore", InstanceRequest::Quit},
      {"quit \n", InstanceRequest::Refused},
      {"\n", InstanceRequest::Refused},
      {QByteArray(platform::kMaxInstanceRequestBytes - 1, 'x'), InstanceRequest::Incomplete},
      {QByteArray(platform::kMaxInstanceRequestBytes, 'x'), InstanceRequest::Refused},
      {QByteArray(1 << 16, 'x') + "\n", InstanceRequest::Refused},
  };
  for (const auto &c : cases)
    EXPECT_EQ(platform::judgeInstanceRequest(c.received), c.judged)
        << c.received.left(20).constData();
}

} // namespace
