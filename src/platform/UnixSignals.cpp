#include "platform/UnixSignals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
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

// The holds that are held, by id, with what each would lose.
std::mutex holdsMutex;
std::map<int, std::string> holds;
int nextHoldId = 1;
std::atomic<bool> kept{false};

bool anyHold() {
  std::lock_guard lock(holdsMutex);
  return !holds.empty();
}

std::string heldWork() {
  std::lock_guard lock(holdsMutex);
  std::string text;
  std::set<std::string> said; // the editor and the writing of its capture hold alike
  for (const auto &[id, what] : holds)
    if (said.insert(what).second)
      text += (text.empty() ? "" : "; ") + what;
  return text;
}

// Blocks on the pipe; the first signal goes to the main thread, and the
// deadline runs from there. Later signals change nothing.
void watch(std::function<void()> quit, int deadlineMs, int holdBoundMs) {
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(signalPipe[0], &c, 1);
    if (n == 1)
      break;
    if (n < 0 && errno == EINTR)
      continue;
    return; // the pipe is gone
  }
  using Clock = std::chrono::steady_clock;
  const auto signalled = Clock::now();
  if (QCoreApplication *app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, quit, Qt::QueuedConnection);
  const auto bound = signalled + std::chrono::milliseconds(std::max(holdBoundMs, deadlineMs));
  auto deadline = signalled + std::chrono::milliseconds(deadlineMs);
  for (;;) {
    std::this_thread::sleep_until(deadline);
    if (!anyHold())
      break;
    // A capture is being written: it may finish, within the bound.
    while (anyHold() && Clock::now() < bound)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (anyHold() || Clock::now() >= bound)
      break;
    deadline = std::min(bound, Clock::now() + std::chrono::milliseconds(deadlineMs));
  }
  const std::string lost = heldWork();
  if (!lost.empty()) {
    writeStderr(
        ("Korvel: the quit did not finish in time; ending now. Lost: " + lost + ".\n").c_str());
    ::_exit(1);
  }
  if (!kept) {
    writeStderr("Korvel: the quit did not finish in time; ending now, before it kept unsaved "
                "work (an open capture, a running upload).\n");
    ::_exit(1);
  }
  writeStderr("Korvel: the quit did not finish in time; ending now.\n");
  ::_exit(0);
}

} // namespace

QuitHold::QuitHold(const QString &what) {
  std::lock_guard lock(holdsMutex);
  id_ = nextHoldId++;
  holds.emplace(id_, what.toStdString());
}

QuitHold::~QuitHold() {
  std::lock_guard lock(holdsMutex);
  holds.erase(id_);
}

QStringList heldQuitWork() {
  std::lock_guard lock(holdsMutex);
  QStringList lines;
  for (const auto &[id, what] : holds)
    lines << QString::fromStdString(what);
  return lines;
}

void quitKeptEverything() {
  kept = true;
}

void installQuitOnSignals(std::function<void()> quit, int deadlineMs, int holdBoundMs) {
  if (signalPipe[0] >= 0)
    return;
  if (::pipe2(signalPipe, O_CLOEXEC) != 0)
    return;
  // A full pipe drops the byte: one is enough.
  ::fcntl(signalPipe[1], F_SETFL, ::fcntl(signalPipe[1], F_GETFL) | O_NONBLOCK);
  std::thread(watch, std::move(quit), deadlineMs, holdBoundMs).detach();
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    ::sigaction(sig, &sa, nullptr);
}

} // namespace platform
