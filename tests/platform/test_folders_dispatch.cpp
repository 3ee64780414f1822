/*
 * Checks the application's folders and its thread helpers against the real file system and real
 * threads. The folder tests look at location, owner and permission bits; the largest one points
 * the runtime and temporary folders at fresh directories for each row, plants obstacles there and
 * compares the chosen paths and warnings with what that row expects. The dispatch tests check a
 * serial queue's order and its results on the main thread, then the process-wide thread pool,
 * whose expiry setting is put back at the end.
 */
#include "platform/Dispatch.h"
#include "platform/Folders.h"
#include "platform/SingleInstance.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <vector>

namespace Folders = platform::Folders;

TEST(Folders, PrivateTempIsUserOnlyAndFilesAreUnique) {
  const QString dir = Folders::privateTemp();
  ASSERT_FALSE(dir.isEmpty());
  // Qt keeps one hex digit per class of user, so the mask for group and other is 0x0077, not the
  // octal 077 of a file mode.
  EXPECT_EQ(QFileInfo(dir).permissions() & 0x0077, 0); // no group/other bits
  const QString a = Folders::makeUniqueTempFile("Korvel", ".png");
  const QString b = Folders::makeUniqueTempFile("Korvel", ".png");
  ASSERT_FALSE(a.isEmpty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.startsWith(dir + "/Korvel") && a.endsWith(".png"));
  EXPECT_EQ(QFileInfo(a).permissions() & 0x0077, 0);
}

namespace {

// Global because a Qt message handler is a plain function and cannot capture a local list.
QStringList g_warnings;
void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text) {
  if (type == QtWarningMsg)
    g_warnings << text;
}

// What another user, or a mistake, may leave where the private folder goes.
enum class Planted { File, Symlink, ForeignFolder };

// Returns false when the obstacle could not be made, so the row stops instead of passing with
// nothing planted.
bool plant(Planted what, const QString &path) {
  const QByteArray native = QFile::encodeName(path);
  switch (what) {
  case Planted::File: {
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
  }
  case Planted::Symlink:
    // The link leads to a real, empty folder, so following it would work; a refusal has to come
    // from noticing the link itself. The target is checked for new content at the end of the row.
    return QDir().mkpath(path + "-target") && QFile::link(path + "-target", path);
  case Planted::ForeignFolder:
    // Changing the owner takes root, which is why the test skips this row for other users.
    return ::mkdir(native.constData(), 0777) == 0 && ::chown(native.constData(), 65534, 65534) == 0;
  }
  return false;
}

} // namespace

// A private folder that is not this user's own is refused with a warning
// naming it, and the next candidate is used: never an empty path, never
// the planted folder, and the single-instance socket still works. Large
// temporary files never go to the memory-backed runtime folder; the socket
// does, when it can.
TEST(Folders, RefusedPrivateFolderFallsBackToAnotherPrivateOne) {
  // The two flags choose which candidates get the obstacle; with both false, the kind in the row
  // is not used.
  struct Case {
    const char *name;
    Planted what;
    bool inRuntime; // the runtime folder's candidate is planted
    bool inTmp;     // the temporary folder's candidate is planted
  } cases[] = {
      {"nothing planted", Planted::File, false, false},
      {"file in the runtime folder", Planted::File, true, false},
      {"symlink in the runtime folder", Planted::Symlink, true, false},
      {"symlink in the temporary folder", Planted::Symlink, false, true},
      {"file in the temporary folder", Planted::File, false, true},
      {"another user's folder", Planted::ForeignFolder, true, true},
      {"refused in both runtime and temporary folders", Planted::File, true, true},
  };
  const QString home = testing_support::testHome();
  const QString user = QString::number(::getuid());
  testing_support::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", qgetenv("XDG_RUNTIME_DIR"));
  testing_support::ScopedEnv tmpEnv("TMPDIR", qgetenv("TMPDIR"));
  int row = 0;
  for (const auto &c : cases) {
    if (c.what == Planted::ForeignFolder && ::getuid() != 0) {
      std::cout << "row skipped, planting another user's folder needs root: " << c.name << "\n";
      continue;
    }
    // Each row gets its own runtime and temporary folders.
    const QString base = home + QStringLiteral("/refused-%1").arg(row++);
    const QString runtime = base + "/runtime", tmp = base + "/tmp";
    ASSERT_TRUE(QDir().mkpath(runtime) && QDir().mkpath(tmp));
    runtimeEnv.set(QFile::encodeName(runtime));
    tmpEnv.set(QFile::encodeName(tmp));
    if (c.inRuntime)
      ASSERT_TRUE(plant(c.what, runtime + "/korvel")) << c.name;
    if (c.inTmp)
      ASSERT_TRUE(plant(c.what, tmp + "/korvel-" + user)) << c.name;

    g_warnings.clear();
    // Only the calls under test run with the collecting handler. The previous one is back before
    // the next assertion, so a failed row cannot leave it installed.
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    const QString dir = Folders::privateTemp();
    const QString run = Folders::privateRuntime();
    platform::SingleInstance instance;
    const bool listening = instance.listen();
    qInstallMessageHandler(previous);

    // For uid 1000 the first choice is korvel-1000 in the temporary folder, and the same name
    // under caches when that is planted. A planted runtime folder falls back to this same path, so
    // with both planted the two results are equal and lie under caches.
    const QString expectedTemp =
        c.inTmp ? Folders::caches() + "/korvel-" + user : tmp + "/korvel-" + user;
    EXPECT_EQ(dir, expectedTemp) << c.name;
    EXPECT_EQ(run, c.inRuntime ? expectedTemp : runtime + "/korvel") << c.name;
    for (const QString &folder : {dir, run}) {
      struct stat st {};
      // lstat does not follow links, so a symlink to a good folder would fail the directory check
      // below.
      ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0) << c.name;
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.name;
      EXPECT_EQ(st.st_uid, ::getuid()) << c.name;
      EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name;
    }
    EXPECT_EQ(instance.socketPath(), run + "/instance.sock") << c.name;
    EXPECT_TRUE(listening) << c.name;
    const QString warned = g_warnings.join('\n');
    // Compared with the flag rather than only expected true: a folder that was not planted must
    // not be warned about.
    EXPECT_EQ(warned.contains(runtime + "/korvel"), c.inRuntime) << c.name;
    EXPECT_EQ(warned.contains(tmp + "/korvel-" + user), c.inTmp) << c.name;
    // Nothing was written through a planted link.
    EXPECT_TRUE(QDir(base + "/runtime/korvel-target").isEmpty()) << c.name;
    // Rows without a symlink have no target folder, and QDir reports a missing folder as empty.
    EXPECT_TRUE(QDir(tmp + "/korvel-" + user + "-target").isEmpty()) << c.name;
  }
}

TEST(Folders, UserFoldersSitUnderTheTestHome) {
  const QString home = testing_support::testHome();
  for (const QString &p : {Folders::applicationSupport(), Folders::documents(),
                           Folders::downloads(), Folders::configFolder(), Folders::caches()})
    EXPECT_TRUE(p.startsWith(home)) << p.toStdString();
  EXPECT_TRUE(Folders::applicationSupport().endsWith("/org.korvel.Korvel"));
  EXPECT_TRUE(Folders::documents().endsWith("/Documents/Korvel"));
  EXPECT_TRUE(Folders::downloads().endsWith("/Downloads/Korvel"));
}

TEST(Dispatch, SerialQueueRunsInOrderAndHandsResultsToMain) {
  platform::SerialQueue q;
  std::vector<int> order;
  std::vector<int> onMain;
  for (int i = 0; i < 20; ++i)
    q.async<int>(
        [i, &order] {
          // No lock is needed on this vector: tasks run one at a time, and it is read only after
          // waitForDone.
          order.push_back(i);
          return i * 2;
        },
        [&onMain](int v) {
          EXPECT_TRUE(platform::isMainThread());
          onMain.push_back(v);
        });
  q.waitForDone();
  // waitForDone covers the work, but results may still be on their way to the main thread, so they
  // are waited for separately.
  ASSERT_TRUE(testing_support::waitUntil([&] { return onMain.size() == 20; }));
  for (int i = 0; i < 20; ++i) {
    // Task 3, for example, must be fourth in both lists, with 3 here and 6 as its result.
    EXPECT_EQ(order[i], i);
    EXPECT_EQ(onMain[i], i * 2);
  }
}

TEST(Dispatch, GlobalThreadsAreStartedAndKeptWithoutWaitingOnBusyOnes) {
  QThreadPool *pool = QThreadPool::globalInstance();
  // The pool is shared by the whole process, so its setting is saved here and restored on the last
  // line.
  const int expiry = pool->expiryTimeout();
  // Every thread, each one its own: the tasks waited for each other.
  EXPECT_EQ(platform::keepGlobalThreadsReady(), pool->maxThreadCount());
  EXPECT_EQ(pool->expiryTimeout(), -1) << "idle threads would end after a while";

  // With threads busy, the free ones are readied and the call returns.
  std::atomic<bool> finish{false};
  const int busy = 2;
  std::atomic<int> running{0};
  for (int i = 0; i < busy; ++i)
    pool->start([&] {
      ++running;
      while (!finish)
        QThread::msleep(5);
    });
  // Both counts matter: the first shows that the two tasks have started, the second that no thread
  // is still finishing work from the call above. With a maximum of 8, the next call must then
  // report 6.
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return running == busy && pool->activeThreadCount() == busy; }));
  EXPECT_EQ(platform::keepGlobalThreadsReady(), pool->maxThreadCount() - busy);
  // Has to come before waitForDone, which would otherwise wait forever on the two loops. They also
  // use locals of this test, so they must end before it returns.
  finish = true;
  pool->waitForDone();
  pool->setExpiryTimeout(expiry);
}
