// A program that installs Korvel's crash handler and then crashes on
// purpose, the way its first argument says; the second names the folder of
// the crash reports.
#include "preferences/CrashHandler.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

// The compiler may not see through the barrier, so the faults really happen;
// the undefined-behaviour checker (scripts/sanitize.sh) must let them reach
// the crash handler as the signals they are.
[[gnu::noinline, gnu::no_sanitize("undefined")]] void writeThroughNull() {
  int *p = nullptr;
  asm volatile("" : "+r"(p));
  *p = 42;
}

[[gnu::noinline, gnu::no_sanitize("undefined")]] int divideByZero(int d) {
  asm volatile("" : "+r"(d));
  return 7 / d;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3)
    return 2;
  QCoreApplication app(argc, argv);
  app.setApplicationName("Korvel");
  const QByteArray how = argv[1];
  if (how == "pipe-ignored")
    std::signal(SIGPIPE, SIG_IGN); // the process ignores it before the handler comes
  if (!CrashHandler::install(QString::fromLocal8Bit(argv[2])))
    return 3;
  if (how == "segv")
    writeThroughNull();
  else if (how == "fpe")
    return divideByZero(0);
  else if (how == "abort")
    std::abort();
  else if (how == "throw")
    throw std::runtime_error("boom from the test");
  else if (how == "two-threads") {
    // Two threads fail at the same moment; neither may cut the other's
    // report short.
    std::atomic<int> ready{0};
    auto fail = [&ready] {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      writeThroughNull();
    };
    std::thread a(fail), b(fail);
    a.join();
    b.join();
  } else if (how == "pipe-ignored") {
    int fds[2];
    if (::pipe(fds) != 0)
      return 4;
    ::close(fds[0]);
    const ssize_t n = ::write(fds[1], "x", 1); // EPIPE, not a crash
    return n < 0 ? 0 : 5;
  }
  return 1;
}
