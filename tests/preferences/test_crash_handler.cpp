// The crash handler: a child process crashes on purpose and leaves its
// report and marker; the next start logs the crash as an error and offers
// the report and a relaunch through the presenters.
#include "PreferencesTestSupport.h"

#include "appcore/AppDelegate.h"
#include "platform/Folders.h"
#include "preferences/CrashHandler.h"
#include "preferences/DiagnosticBundle.h"
#include "ui/Logger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <exception>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

namespace {

struct ChildEnd {
  pid_t pid = 0;
  int signal = 0; // 0 when it exited
  int exitCode = -1;
};

ChildEnd runChild(const char *how, const QString &folder) {
  const QByteArray dir = QFile::encodeName(folder);
  char *argv[] = {const_cast<char *>(CRASH_CHILD), const_cast<char *>(how),
                  const_cast<char *>(dir.constData()), nullptr};
  ChildEnd end;
  if (posix_spawn(&end.pid, CRASH_CHILD, nullptr, nullptr, argv, environ) != 0)
    return end;
  int status = 0;
  ::waitpid(end.pid, &status, 0);
  if (WIFSIGNALED(status))
    end.signal = WTERMSIG(status);
  else if (WIFEXITED(status))
    end.exitCode = WEXITSTATUS(status);
  return end;
}

class CrashHandlerTest : public PreferencesTest {
protected:
  void SetUp() override {
    PreferencesTest::SetUp();
    folder = dir.path() + "/DiagnosticReports";
    platform::Folders::ensureFolder(DiagnosticBundle::applicationFilesDirectory(), 0700);
    QFile::remove(Logger::logFolder() + "/LogFile.txt");
    CrashHandler::setRelauncher([this] { calls << "relaunch"; });
    DiagnosticBundle::setMailComposer([this](const DiagnosticBundle::MailDraft &) {
      calls << "mail";
      return true;
    });
  }
  void TearDown() override {
    CrashHandler::uninstall();
    CrashHandler::setRelauncher({});
    DiagnosticBundle::setMailComposer({});
    PreferencesTest::TearDown();
  }
  QTemporaryDir dir;
  QString folder;
};

TEST_F(CrashHandlerTest, AChildThatCrashesLeavesItsReportAndDiesOfItsSignal) {
  const struct {
    const char *how;
    int signal;
    const char *reason;
  } cases[] = {
      {"segv", SIGSEGV, "Signal 11 was raised."},
      {"fpe", SIGFPE, "Signal 8 was raised."},
      {"abort", SIGABRT, "Signal 6 was raised."},
      {"throw", SIGABRT, "Uncaught exception: boom from the test"},
  };
  for (const auto &c : cases) {
    CrashHandler::clearPending(folder);
    const ChildEnd end = runChild(c.how, folder);
    ASSERT_GT(end.pid, 0);
    // The crash went on after the report: the process died of its signal.
    EXPECT_EQ(end.signal, c.signal) << c.how << " exit " << end.exitCode;
    const std::optional<CrashHandler::PendingCrash> crash = CrashHandler::pendingCrash(folder);
    ASSERT_TRUE(crash.has_value()) << c.how;
    EXPECT_EQ(crash->reportPath, QString("%1/Korvel_%2.crash").arg(folder).arg(end.pid));
    EXPECT_EQ(crash->reason, c.reason);
    ASSERT_GE(crash->backtrace.size(), 3) << c.how;
    EXPECT_TRUE(crash->backtrace.join('\n').contains("crash_child")) << c.how;
    // One report per crash, in the folder the archive collects from.
    EXPECT_EQ(QDir(folder).entryList({"*.crash"}).filter(QString::number(end.pid)).size(), 1);
  }
}

// Two threads failing at once: the report is always whole (its closing line
// is there) and the process still dies of the signal.
TEST_F(CrashHandlerTest, TwoThreadsCrashingAtOnceLeaveOneWholeReport) {
  for (int run = 0; run < 20; ++run) {
    CrashHandler::clearPending(folder);
    const ChildEnd end = runChild("two-threads", folder);
    ASSERT_GT(end.pid, 0);
    EXPECT_EQ(end.signal, SIGSEGV) << "run " << run;
    const QString report = QString("%1/Korvel_%2.crash").arg(folder).arg(end.pid);
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "run " << run;
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.endsWith("End of report.\n")) << "run " << run << ":\n" << text.toStdString();
    const auto crash = CrashHandler::pendingCrash(folder);
    ASSERT_TRUE(crash.has_value());
    EXPECT_EQ(crash->reason, "Signal 11 was raised.");
    EXPECT_FALSE(crash->backtrace.contains("End of report."));
    QFile::remove(report);
  }
}

TEST_F(CrashHandlerTest, ASignalTheProcessIgnoresStaysIgnored) {
  const ChildEnd end = runChild("pipe-ignored", folder);
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_FALSE(CrashHandler::pendingCrash(folder).has_value());
}

TEST_F(CrashHandlerTest, TheNextStartLogsTheCrashAsAnErrorAndOffersTheReport) {
  // Information lines are off: the crash is logged all the same.
  platform::UserDefaults::standard().setValue("Prefrence_Settings", QVariantMap{{"LogInfoKey", 0}});
  ASSERT_EQ(runChild("segv", folder).signal, SIGSEGV);
  AppDelegate *app = AppDelegate::getAppDelegate();

  responder->answerAlert(0); // "Report a Problem"
  CrashHandler::start(folder);
  EXPECT_TRUE(CrashHandler::isInstalled());
  EXPECT_TRUE(app->iAppShownException);
  ASSERT_EQ(responder->alerts().size(), 1);
  const auto &alert = responder->alerts()[0];
  EXPECT_EQ(alert.message, "Korvel quit unexpectedly the last time it ran. Would you like to "
                           "report the problem?");
  EXPECT_EQ(alert.buttons, (QStringList{"Report a Problem", "Relaunch"}));
  EXPECT_EQ(alert.title, QCoreApplication::applicationName());
  QFile log(Logger::logFolder() + "/LogFile.txt");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString logged = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(logged.startsWith("You can try to continue but the application may be unstable.\n\n"
                                "Debug details follow:\nSignal 11 was raised.\n"));

  settle();
  EXPECT_FALSE(app->iAppShownException);
  EXPECT_EQ(calls, QStringList{"mail"});
  ASSERT_TRUE(testing_support::waitUntil([&] { return calls.contains("relaunch"); }));

  // Offered once: the next start asks nothing.
  CrashHandler::start(folder);
  settle();
  EXPECT_EQ(responder->alerts().size(), 1);
}

TEST_F(CrashHandlerTest, UninstallingGivesTheHandlersBack) {
  const std::terminate_handler mine = [] { std::abort(); };
  std::set_terminate(mine);
  ASSERT_TRUE(CrashHandler::install(folder));
  ASSERT_TRUE(CrashHandler::install(folder)); // a second start changes nothing
  struct sigaction sa {};
  sigaction(SIGSEGV, nullptr, &sa);
  EXPECT_NE(sa.sa_handler, SIG_DFL);
  CrashHandler::uninstall();
  sigaction(SIGSEGV, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, SIG_DFL);
  EXPECT_EQ(std::get_terminate(), mine);
  std::set_terminate(nullptr);
}

TEST_F(CrashHandlerTest, RelaunchAloneSendsNothing) {
  ASSERT_EQ(runChild("abort", folder).signal, SIGABRT);
  responder->answerAlert(1); // "Relaunch"
  CrashHandler::start(folder);
  ASSERT_TRUE(testing_support::waitUntil([&] { return calls.contains("relaunch"); }));
  EXPECT_EQ(calls, QStringList{"relaunch"});
}

// "Relaunch" without a test relauncher: the program starts again in the
// same process, so whoever started it (here: this test, holding its
// process id and a pipe) still holds it. The new run has the same
// arguments and environment, keeps the descriptors it was given and none
// that the crashed-upon run opened; it no longer finds the crash.
TEST_F(CrashHandlerTest, RelaunchStartsTheSameProcessAgainInPlace) {
  ASSERT_EQ(runChild("segv", folder).signal, SIGSEGV);
  const QString logPath = dir.path() + "/runs.log";
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  const QByteArray dirArg = QFile::encodeName(folder), logArg = QFile::encodeName(logPath);
  char *argv[] = {const_cast<char *>(RELAUNCH_CHILD), const_cast<char *>(dirArg.constData()),
                  const_cast<char *>(logArg.constData()), const_cast<char *>("two words"), nullptr};
  std::vector<char *> env;
  for (char **e = environ; *e; ++e)
    env.push_back(*e);
  QByteArray probe = "KORVEL_RELAUNCH_PROBE=kept across the relaunch";
  env.push_back(probe.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, RELAUNCH_CHILD, &actions, nullptr, argv, env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);

  int status = 0;
  ASSERT_TRUE(
      testing_support::waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30000))
      << "the child did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  char heard[16] = {};
  EXPECT_EQ(::read(pipeFds[0], heard, sizeof heard - 1), 6);
  EXPECT_STREQ(heard, "again\n"); // the second run still had the pipe it was given
  ::close(pipeFds[0]);

  QFile log(logPath);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
  const QStringList runs = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(runs.size(), 2) << runs.join('\n').toStdString();
  const QString same = QStringLiteral("probe=kept across the relaunch args=%1|%2|%3|two words")
                           .arg(RELAUNCH_CHILD, folder, logPath);
  EXPECT_EQ(runs[0], QStringLiteral("pid=%1 crashed=1 leaked=0 %2").arg(pid).arg(same));
  EXPECT_EQ(runs[1], QStringLiteral("pid=%1 crashed=0 leaked=0 %2").arg(pid).arg(same));
}

} // namespace
