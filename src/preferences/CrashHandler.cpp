/*
 * Leaves a text report and a marker when the process dies of a fatal signal or an uncaught
 * exception, and picks them up at the next start. install() puts the paths into static buffers
 * before it sets the handlers, so that a handler need not build them. Both ways of dying meet in
 * reportOnce(), which lets one event write; then the default actions are restored and the process
 * ends by signal. start() sets the handlers, then turns a marker from an earlier run into a log
 * entry and an alert.
 */
#include "preferences/CrashHandler.h"

#include "appcore/AppDelegate.h"
#include "platform/Folders.h"
#include "platform/Presenters.h"
#include "platform/ProcessRestart.h"
#include "preferences/DiagnosticBundle.h"
#include "preferences/PreferenceStrings.h"
#include "ui/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace CrashHandler {

namespace {

constexpr int kSignals[] = {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE};
constexpr int kFrames = 128;

// Everything the handler touches is prepared before any signal can come.
char g_reportPath[4096];
char g_markerPath[4096];
char g_reportName[512];
// Counts fatal events since install(); the thread that finds 0 here writes the report.
std::atomic<int> g_events{0};
std::atomic<bool> g_reportDone{false};
std::atomic<long> g_writerThread{0};
std::atomic<bool> g_installed{false};
// Indexed by signal number. False marks a signal that was ignored at install(), which
// restoreDefaults() must then leave alone.
bool g_handles[NSIG];
std::terminate_handler g_previousTerminate = nullptr;
alignas(16) char g_altStack[64 * 1024];

static_assert(std::atomic<int>::is_always_lock_free, "the event counter must be lock-free");
static_assert(std::atomic<long>::is_always_lock_free, "the writer's id must be lock-free");

constexpr char kEndLine[] = "End of report.";

// write() may take only part of the text, so the loop goes on from where it stopped. An
// interrupted call is repeated; on any other error the rest is dropped, as a dying process has
// nowhere to report it.
void put(int fd, const char *text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(fd, text, left);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    text += n;
    left -= size_t(n);
  }
}

// Builds the digits from the end of the buffer backwards, because printf is not async-signal-safe:
// for -42 it stores '2', '4', then '-'. The do loop makes 0 print as "0". Negating as unsigned
// keeps the smallest long from overflowing, and its 19 digits, sign and terminator fit in 24
// bytes.
void putNumber(int fd, long value) {
  char buf[24];
  char *p = buf + sizeof buf;
  *--p = '\0';
  const bool negative = value < 0;
  unsigned long v =
      negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    *--p = char('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (negative)
    *--p = '-';
  put(fd, p);
}

void restoreDefaults() {
  for (int sig : kSignals)
    if (g_handles[sig])
      ::signal(sig, SIG_DFL);
}

// Async-signal-safe: open, write, backtrace (preloaded at install),
// backtrace_symbols_fd, close.
void writeReport(int sig, const char *reason) {
  const int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    put(fd, "Korvel crash report\nProcess: ");
    putNumber(fd, long(::getpid()));
    put(fd, "\nReason: ");
    if (reason) {
      put(fd, reason);
    } else {
      put(fd, "Signal ");
      putNumber(fd, sig);
      put(fd, " was raised.");
    }
    put(fd, "\nBacktrace:\n");
    void *frames[kFrames];
    const int n = ::backtrace(frames, kFrames);
    ::backtrace_symbols_fd(frames, n, fd);
    put(fd, kEndLine);
    put(fd, "\n");
    ::close(fd);
  }
  // Written after the report, and also when the report could not be opened: the next run then
  // still learns of the crash, with an empty reason.
  const int marker = ::open(g_markerPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (marker >= 0) {
    put(marker, g_reportName);
    ::close(marker);
  }
}

// The first fatal event writes the report. Another thread that fails while
// it writes waits for the report to be whole (bounded, should the writer
// hang): going on at once would end the process under the writer.
void reportOnce(int sig, const char *reason) {
  const long self = long(::syscall(SYS_gettid));
  // fetch_add() returns the count from before, so just one thread sees 0 however many fail
  // together.
  if (g_events.fetch_add(1) == 0) {
    g_writerThread = self;
    writeReport(sig, reason);
    g_reportDone = true;
    return;
  }
  if (g_writerThread.load() == self)
    return; // the writer itself failed again: nothing to wait for
  // 1000 pauses of 10 ms bound the wait to about ten seconds.
  for (int i = 0; i < 1000 && !g_reportDone.load(); ++i) {
    timespec pause{0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

// The defaults must be back before raise(): otherwise the pending signal would enter this handler
// again, without end.
void onFatalSignal(int sig) {
  reportOnce(sig, nullptr);
  restoreDefaults();
  ::raise(sig); // delivered once the handler returns: the default action
}

// Rethrows the current exception to get at its text. When there is none, or it does not derive
// from std::exception, the first text stays. The defaults are restored before abort(), so its
// SIGABRT ends the process without passing through onFatalSignal().
void onTerminate() {
  const char *what = "an exception of unknown type";
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception &ex) {
      what = ex.what();
    } catch (...) {
    }
  }
  // Each thread's own text: two threads may end here at once.
  char reason[1024] = "Uncaught exception: ";
  // The limit leaves out the terminator: after the 20 characters of the prefix, at most 1003 of
  // `what` are added.
  std::strncat(reason, what, sizeof reason - std::strlen(reason) - 1);
  reportOnce(SIGABRT, reason);
  restoreDefaults();
  std::abort();
}

// Refuses a text that does not fit instead of cutting it, since a cut path would name another
// file. One byte is kept for the terminator: a 512-byte buffer takes at most 511.
bool copyInto(char *dest, size_t size, const QByteArray &text) {
  if (size_t(text.size()) >= size)
    return false;
  std::memcpy(dest, text.constData(), size_t(text.size()));
  dest[text.size()] = '\0';
  return true;
}

QString markerPath(const QString &folder) {
  return folder + QStringLiteral("/.crash-pending");
}

std::function<void()> &relauncher() {
  static std::function<void()> r;
  return r;
}

} // namespace

QList<int> handledSignals() {
  return QList<int>(std::begin(kSignals), std::end(kSignals));
}

// All that can fail comes before the first handler is set, so false means no handler was changed.
// For the application "Korvel" and process 4242 the report is "Korvel_4242.crash".
bool install(const QString &folder) {
  if (!platform::Folders::ensureFolder(folder, 0700))
    return false;
  QString app = QCoreApplication::applicationName();
  if (app.isEmpty())
    app = QStringLiteral("Korvel");
  const QString name = QStringLiteral("%1_%2.crash").arg(app).arg(::getpid());
  if (!copyInto(g_reportPath, sizeof g_reportPath,
                QFile::encodeName(folder + QLatin1Char('/') + name)) ||
      !copyInto(g_markerPath, sizeof g_markerPath, QFile::encodeName(markerPath(folder))) ||
      !copyInto(g_reportName, sizeof g_reportName, QFile::encodeName(name)))
    return false;
  // backtrace() loads its unwinder on first use; do it now, not in a handler.
  void *frames[4];
  ::backtrace(frames, 4);

  stack_t ss{};
  ss.ss_sp = g_altStack;
  ss.ss_size = sizeof g_altStack;
  ::sigaltstack(&ss, nullptr); // a stack overflow still gets its report

  struct sigaction sa {};
  sa.sa_handler = onFatalSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_ONSTACK;
  for (int sig : kSignals) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    // A signal the process ignores (SIGPIPE, usually) stays ignored.
    g_handles[sig] = old.sa_handler != SIG_IGN;
    if (g_handles[sig])
      ::sigaction(sig, &sa, nullptr);
  }
  const std::terminate_handler before = std::set_terminate(onTerminate);
  if (before != onTerminate) // installed again: keep the one from before the first time
    g_previousTerminate = before;
  // Starts the count anew, so after a repeated install() the next event is again the first.
  g_events = 0;
  g_reportDone = false;
  g_writerThread = 0;
  g_installed = true;
  return true;
}

// Handled signals go to their default action, not to a handler that was there before install();
// the terminate handler does get its predecessor back. Report and marker files are left alone.
void uninstall() {
  if (!g_installed)
    return;
  restoreDefaults();
  std::set_terminate(g_previousTerminate);
  g_installed = false;
}

bool isInstalled() {
  return g_installed;
}

// No marker, or one without a usable name, means no crash. A name with a slash is refused because
// the marker names a file directly in `folder`. Lines after "Backtrace:" are frames up to the end
// line; if that is missing, as in a report cut short, the frames read so far are kept.
std::optional<PendingCrash> pendingCrash(const QString &folder) {
  QFile marker(markerPath(folder));
  if (!marker.open(QIODevice::ReadOnly))
    return std::nullopt;
  const QString name = QString::fromUtf8(marker.readAll()).trimmed();
  if (name.isEmpty() || name.contains(QLatin1Char('/')))
    return std::nullopt;
  PendingCrash crash;
  crash.reportPath = folder + QLatin1Char('/') + name;
  QFile report(crash.reportPath);
  if (!report.open(QIODevice::ReadOnly | QIODevice::Text))
    return crash; // the marker says it crashed; the report was lost
  bool frames = false;
  while (!report.atEnd()) {
    const QString line = QString::fromUtf8(report.readLine()).trimmed();
    if (frames) {
      if (line == QLatin1String(kEndLine))
        break;
      if (!line.isEmpty())
        crash.backtrace << line;
    } else if (line.startsWith(QLatin1String("Reason: "))) {
      crash.reason = line.mid(8);
    } else if (line == QLatin1String("Backtrace:")) {
      frames = true;
    }
  }
  return crash;
}

void clearPending(const QString &folder) {
  QFile::remove(markerPath(folder));
}

// Both texts go into one arg() call, which replaces in a single pass, so a "%2" inside an
// exception's text stays as it is.
QString logText(const PendingCrash &crash) {
  return QStringLiteral("You can try to continue but the application may be unstable.\n\nDebug "
                        "details follow:\n%1\n%2")
      .arg(crash.reason, crash.backtrace.join(QLatin1Char('\n')));
}

// An empty function brings the default restart back, since RelaunchApplication() tests for one.
void setRelauncher(std::function<void()> relaunch) {
  relauncher() = std::move(relaunch);
}

void RelaunchApplication() {
  if (relauncher())
    return relauncher()();
  platform::ProcessRestart::requestRestart();
}

void start(const QString &folder) {
  install(folder);
  const std::optional<PendingCrash> crash = pendingCrash(folder);
  if (!crash)
    return;
  // Cleared before the alert is shown, so a crash is offered once even if this run ends before the
  // user answers.
  clearPending(folder);
  Logger::sharedInstance().WriteToLogFile_withType(logText(*crash), Logger::Always);
  platform::Presenters::AlertRequest r;
  r.message = prefText("Exception_Report_Message");
  r.buttons = {QStringLiteral("Report a Problem"), QStringLiteral("Relaunch")};
  r.title = QCoreApplication::applicationName();
  r.iconName = QStringLiteral("error_message");
  AppDelegate *app = AppDelegate::getAppDelegate();
  app->iAppShownException = true;
  platform::Presenters::beginAlert(r, [app](int code) {
    app->iAppShownException = false;
    if (code == platform::Presenters::kFirstButtonReturn)
      DiagnosticBundle::SendFeedBack();
    // The second starts after SendFeedBack() has returned. With the application object as context,
    // the timer does not fire once that object is gone.
    QTimer::singleShot(1000, QCoreApplication::instance(), [] { RelaunchApplication(); });
  });
}

} // namespace CrashHandler
