// A process that installs the quit-on-signal handling and then signals
// itself, for test_unix_signals:
//   signal_child quits    the quit runs on the main thread, once for three
//                         signals; prints how many times it ran
//   signal_child stuck    the main thread never returns to its event loop:
//                         the deadline ends the process, unsaved work lost
//   signal_child kept     the quit keeps everything, then the main thread
//                         is stuck: the deadline ends it, nothing lost
//   signal_child holding  the quit writes for longer than the deadline,
//                         under a hold: the process ends when it is done
//   signal_child lost     the quit writes past the hold's bound: the
//                         deadline ends the process and says what was lost,
//                         once for two holds of the same work
//   signal_child busy     unsaved work is held before the signal and the
//                         main thread is busy past the deadline: the quit
//                         still runs and keeps it
#include "platform/UnixSignals.h"

#include <QCoreApplication>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const char *mode = argc > 1 ? argv[1] : "quits";
  const auto is = [&](const char *m) { return std::strcmp(mode, m) == 0; };
  std::optional<platform::QuitHold> unsaved;
  if (is("busy"))
    unsaved.emplace("the test's open capture");
  else if (is("lost"))
    unsaved.emplace("the test's capture"); // held twice, said once
  int runs = 0;
  bool onMainThread = true;
  platform::installQuitOnSignals(
      [&] {
        ++runs;
        onMainThread = onMainThread && QThread::currentThread() == app.thread();
        if (is("holding") || is("lost")) {
          const platform::QuitHold hold("the test's capture");
          QThread::sleep(is("lost") ? 60 : 2);
          std::printf("written\n");
          std::fflush(stdout);
        }
        if (unsaved) {
          unsaved.reset();
          std::printf("kept\n");
          std::fflush(stdout);
        }
        platform::quitKeptEverything();
        if (is("kept"))
          ::sleep(60);
        QCoreApplication::exit(0);
      },
      is("quits") ? 10000 : 300, is("lost") ? 1000 : 20000);
  if (is("stuck")) {
    std::raise(SIGTERM);
    ::sleep(60);
    return 3;
  }
  std::raise(SIGTERM);
  if (is("busy"))
    QThread::msleep(1500); // five deadlines
  std::raise(SIGINT);
  std::raise(SIGHUP);
  const int rc = app.exec();
  QCoreApplication::processEvents(); // anything queued after the first
  std::printf("runs=%d main=%d\n", runs, onMainThread ? 1 : 0);
  return rc;
}
