/*
 * Records how the process was launched and later execs the same executable over itself from that
 * record. rememberStart() fills one static record, requestRestart() only sets a flag and quits the
 * event loop, and finish() checks the flag and calls restartNow(). Without a filled record
 * restartNow() gives up with EINVAL, so the remembering has to come first.
 */
#include "platform/ProcessRestart.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace platform::ProcessRestart {

namespace {

struct Start {
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  std::set<int> inherited;
  // Copies of the standard descriptors as they were given (the log may
  // point standard error at its file meanwhile); closed on exec.
  int standard[3] = {-1, -1, -1};
  bool remembered = false;
};

Start &start() {
  static Start s;
  return s;
}

bool restartRequested = false;

std::set<int> openDescriptors() {
  std::set<int> fds;
  DIR *dir = ::opendir("/proc/self/fd");
  if (!dir)
    return fds;
  // The listing's own descriptor appears in the listing but is closed before the return, so it is
  // left out.
  const int own = ::dirfd(dir);
  while (const dirent *entry = ::readdir(dir)) {
    char *end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0' && fd != own)
      fds.insert(int(fd));
  }
  ::closedir(dir);
  return fds;
}

std::vector<char *> pointers(std::vector<std::string> &texts) {
  std::vector<char *> out;
  out.reserve(texts.size() + 1);
  for (std::string &t : texts)
    out.push_back(t.data());
  // execve() finds the end of the array by this null. The other pointers borrow the strings'
  // buffers, so the strings must outlive the result unchanged.
  out.push_back(nullptr);
  return out;
}

} // namespace

void rememberStart(int argc, char **argv) {
  Start &s = start();
  s.arguments.assign(argv, argv + argc);
  s.environment.clear();
  for (char **e = environ; e && *e; ++e)
    s.environment.emplace_back(*e);
  // Listed before the copies below are made, so those do not count as inherited.
  s.inherited = openDescriptors();
  for (int fd = 0; fd < 3; ++fd)
    if (s.inherited.count(fd))
      s.standard[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  s.remembered = true;
}

void requestRestart() {
  restartRequested = true;
  QCoreApplication::quit();
}

bool isRestartRequested() {
  return restartRequested;
}

void restartNow() {
  Start &s = start();
  if (!s.remembered || s.arguments.empty()) {
    errno = EINVAL;
    return;
  }
  // Descriptors this run opened go with it; the ones it was given stay.
  for (const int fd : openDescriptors())
    if (!s.inherited.count(fd))
      ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  // An exec drops unwritten stdio buffers; they are flushed before dup2() so the text still
  // reaches this run's outputs.
  std::fflush(nullptr);
  for (int fd = 0; fd < 3; ++fd)
    if (s.standard[fd] >= 0)
      ::dup2(s.standard[fd], fd);
  std::vector<char *> argv = pointers(s.arguments);
  std::vector<char *> envp = pointers(s.environment);
  ::execve("/proc/self/exe", argv.data(), envp.data());
}

int finish(int exitCode) {
  if (!restartRequested)
    return exitCode;
  restartNow();
  // Saved first, because fprintf() may change errno.
  const int reason = errno;
  std::fprintf(stderr, "Korvel could not start again: %s\n", std::strerror(reason));
  // A failed restart never looks like success: 0 becomes 1, while 3 stays 3.
  return exitCode != 0 ? exitCode : 1;
}

} // namespace platform::ProcessRestart
