// A process that installs the quit-on-signal handling and then signals
// itself, for test_unix_signals:
//   signal_child quits   the quit runs on the main thread, once for three
//                        signals; prints how many times it ran
//   signal_child stuck   the main thread never returns to its event loop:
//                        the deadline ends the process
#include "platform/UnixSignals.h"

#include <QCoreApplication>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const bool stuck = argc > 1 && std::strcmp(argv[1], "stuck") == 0;
  int runs = 0;
  bool onMainThread = true;
  platform::installQuitOnSignals(
      [&] {
        ++runs;
        onMainThread = onMainThread && QThread::currentThread() == app.thread();
        QCoreApplication::exit(0);
      },
      stuck ? 300 : 10000);
  if (stuck) {
    std::raise(SIGTERM);
    ::sleep(60);
    return 3;
  }
  std::raise(SIGTERM);
  std::raise(SIGINT);
  std::raise(SIGHUP);
  const int rc = app.exec();
  QCoreApplication::processEvents(); // anything queued after the first
  std::printf("runs=%d main=%d\n", runs, onMainThread ? 1 : 0);
  return rc;
}
