#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The last-chance handler of fatal signals and uncaught exceptions. Inside
// the signal handler only async-signal-safe calls run: it writes a crash
// report (the reason and a backtrace, with write and backtrace_symbols_fd)
// and a marker naming it, removes the handlers and raises the signal again,
// so the process dies as it would have. No window, no lock, no waiting for
// the main thread. Only the first event of a process is reported (the
// process is dying); a second one, on another thread, takes the default
// action at once. The next launch finds the marker, logs the crash as an
// error and offers to report it or to relaunch.
namespace CrashHandler {

// SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS and SIGPIPE (left alone when the
// process ignores it).
QList<int> handledSignals();

// Installs the handlers; the report of this process will be
// "<folder>/<name>_<pid>.crash" and the marker "<folder>/.crash-pending".
bool install(const QString &folder);
void uninstall();
bool isInstalled();

// A crash of an earlier run, from its marker.
struct PendingCrash {
  QString reportPath;
  QString reason;        // "Signal 11 was raised." or the exception's text
  QStringList backtrace; // one frame per line
};
std::optional<PendingCrash> pendingCrash(const QString &folder);
void clearPending(const QString &folder);
// The log text of a crash: the warning with the reason and the backtrace.
QString logText(const PendingCrash &crash);

// At launch: installs the handlers and, when an earlier run crashed, logs
// it as an error and asks through the presenters whether to report the
// problem (the e-mail report) or relaunch; both answers relaunch a second
// later. The relaunch can be replaced (tests).
void start(const QString &folder);
void setRelauncher(std::function<void()> relaunch);
// Starts the program again in place: the event loop ends as on a quit and
// the same process execs its own executable with the arguments and
// environment it was started with (platform/ProcessRestart.h), so whatever
// started the program still holds it.
void RelaunchApplication();

} // namespace CrashHandler
