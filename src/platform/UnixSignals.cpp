#include "platform/UnixSignals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
  const int saved = errno;
  const char c = 1;
  [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
  errno = saved;
}

void writeStderr(const char *text) {
  size_t length = 0;
  while (text[length])
    ++length;
  [[maybe_unused]] const auto n = ::write(STDERR_FILENO, text, length);
}

// Blocks on the pipe; the first signal goes to the main thread, and the
// deadline runs from there. Later signals change nothing.
void watch(std::function<void()> quit, int deadlineMs) {
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(signalPipe[0], &c, 1);
    if (n == 1)
      break;
    if (n < 0 && errno == EINTR)
      continue;
    return; // the pipe is gone
  }
  if (QCoreApplication *app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, quit, Qt::QueuedConnection);
  std::this_thread::sleep_for(std::chrono::milliseconds(deadlineMs));
  writeStderr("Korvel: the quit did not finish in time; ending now.\n");
  ::_exit(0);
}

} // namespace

void installQuitOnSignals(std::function<void()> quit, int deadlineMs) {
  if (signalPipe[0] >= 0)
    return;
  if (::pipe2(signalPipe, O_CLOEXEC) != 0)
    return;
  // A full pipe drops the byte: one is enough.
  ::fcntl(signalPipe[1], F_SETFL, ::fcntl(signalPipe[1], F_GETFL) | O_NONBLOCK);
  std::thread(watch, std::move(quit), deadlineMs).detach();
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    ::sigaction(sig, &sa, nullptr);
}

} // namespace platform
