// korvel-test-run: runs one test process so that it has what it needs of its
// own and leaves nothing running behind it.
//
//   korvel-test-run [--xvfb] [--deadline <seconds>] -- <command> [args...]
//
// --xvfb gives the test an X server of its own (DISPLAY, the xcb platform),
// which no other test can take away or leave in a bad state, and a D-Bus
// session bus of its own (a display without one would have libdbus start one
// through dbus-launch, which takes three seconds to end). Every process
// the test starts stays below this one, daemons included (this process is
// their subreaper), and is ended with the test: when the test exits, when
// this process is asked to stop (SIGTERM, SIGINT, SIGHUP), when its parent
// (CTest) goes away, and when CTest kills the test on its timeout (CTest ends
// the whole tree below a test that overran, which now holds every helper).
// --deadline: a test still running after that many seconds has its threads'
// stacks printed and is ended, a little before CTest's own timeout.
// Listing the tests (--gtest_list_tests) runs the command as it is.
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

[[noreturn]] void fail(const std::string &message) {
  std::fprintf(stderr, "korvel-test-run: %s\n", message.c_str());
  std::exit(1);
}

sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGCHLD);
  for (int s : kStopSignals)
    sigaddset(&set, s);
  return set;
}

// In a forked child: signals as a fresh program gets them, and the child dies
// with this process.
void asFreshChild() {
  for (int s : kStopSignals)
    signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
}

struct Process {
  pid_t pid;
  pid_t parent;
  char state;
  std::string name;
};

std::vector<Process> allProcesses() {
  std::vector<Process> out;
  DIR *proc = opendir("/proc");
  if (!proc)
    return out;
  while (dirent *entry = readdir(proc)) {
    char *end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end)
      continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
      continue;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > line.size())
      continue;
    Process p{pid_t(pid), 0, line[close + 2], line.substr(open + 1, close - open - 1)};
    p.parent = pid_t(std::strtol(line.c_str() + close + 4, nullptr, 10));
    out.push_back(p);
  }
  closedir(proc);
  return out;
}

// The live processes below this one.
std::vector<Process> descendants() {
  std::multimap<pid_t, Process> children;
  for (const Process &p : allProcesses())
    children.emplace(p.parent, p);
  std::vector<Process> out;
  std::vector<pid_t> todo{getpid()};
  while (!todo.empty()) {
    const pid_t parent = todo.back();
    todo.pop_back();
    const auto [from, to] = children.equal_range(parent);
    for (auto it = from; it != to; ++it) {
      todo.push_back(it->second.pid);
      if (it->second.state != 'Z')
        out.push_back(it->second);
    }
  }
  return out;
}

// Collects every ended child; `test` gets its status when it is among them.
void reap(pid_t test, int *testStatus, bool *testEnded) {
  int status = 0;
  for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;)
    if (pid == test) {
      *testStatus = status;
      *testEnded = true;
    }
}

// True while this process has a child, ended or not: everything the test
// started is below one of them (this process is their subreaper).
bool anyChild() {
  siginfo_t info{};
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
}

// Ends everything below this process: asked first (servers remove their
// sockets and lock files), then killed.
void endEverything(pid_t test, int *testStatus, bool *testEnded) {
  reap(test, testStatus, testEnded);
  if (!anyChild())
    return;
  std::vector<Process> left = descendants();
  if (left.empty())
    return;
  for (const Process &p : left) {
    kill(p.pid, SIGTERM);
    kill(p.pid, SIGCONT);
  }
  const auto asked = Clock::now();
  while (!left.empty() && Clock::now() - asked < 3s) {
    std::this_thread::sleep_for(20ms);
    reap(test, testStatus, testEnded);
    left = descendants();
  }
  // Whatever a killed parent leaves comes to this process: repeat until
  // nothing is left.
  for (int round = 0; !left.empty() && round < 500; ++round) {
    for (const Process &p : left)
      kill(p.pid, SIGKILL);
    std::this_thread::sleep_for(10ms);
    reap(test, testStatus, testEnded);
    left = descendants();
  }
  reap(test, testStatus, testEnded);
  for (const Process &p : left)
    std::fprintf(stderr, "korvel-test-run: %s (%d) did not end\n", p.name.c_str(), int(p.pid));
}

// The first line a daemon writes to the pipe it was given (its display's
// number, its bus address), without the newline; "" if it writes none within
// a minute (generous: a loaded machine starts a daemon slowly). Closes fd.
std::string readFirstLine(int fd) {
  std::string line;
  const auto started = Clock::now();
  while (Clock::now() - started < 60s) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0)
      continue;
    char c;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0 || c == '\n')
      break;
    line += c;
  }
  close(fd);
  return line;
}

// Starts an X server on a free display; its name (":N"). The server writes
// the display's number once it takes connections.
std::string startXServer() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    fail("no pipe for the X server");
  const pid_t pid = fork();
  if (pid < 0)
    fail("cannot start the X server");
  if (pid == 0) {
    asFreshChild();
    fcntl(fds[1], F_SETFD, 0); // the server writes its display's number here
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
           "tcp", "+extension", "XTEST", static_cast<char *>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  const std::string number = readFirstLine(fds[0]);
  if (number.empty())
    fail("the X server (Xvfb) did not start");
  return ":" + number;
}

// Starts a D-Bus session bus for the test; its address, or "" when
// dbus-daemon cannot be started (the test then goes without one).
std::string startSessionBus() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return {};
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return {};
  }
  if (pid == 0) {
    asFreshChild();
    fcntl(fds[1], F_SETFD, 0); // the bus writes its address here
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    const std::string fd = "--print-address=" + std::to_string(fds[1]);
    execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", fd.c_str(),
           static_cast<char *>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  return readFirstLine(fds[0]);
}

// Prints the stacks of the test's threads and of its programs from this build.
void printStacks(pid_t test) {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string build = n > 0 ? std::string(self, size_t(n)) : std::string();
  build = build.substr(0, build.rfind('/')); // <build>/tests
  build = build.substr(0, build.rfind('/') + 1);
  std::vector<pid_t> pids{test};
  for (const Process &p : descendants()) {
    char exe[4096] = {};
    const std::string link = "/proc/" + std::to_string(p.pid) + "/exe";
    if (p.pid != test && readlink(link.c_str(), exe, sizeof exe - 1) > 0 && !build.empty() &&
        std::strncmp(exe, build.c_str(), build.size()) == 0)
      pids.push_back(p.pid);
  }
  for (pid_t pid : pids) {
    std::fprintf(stderr, "korvel-test-run: threads of %d:\n", int(pid));
    std::fflush(stderr);
    const std::string command = "timeout -k 2 20 gdb -p " + std::to_string(pid) +
                                " -batch -nx -ex 'thread apply all bt' >&2 2>/dev/null";
    if (std::system(command.c_str()) != 0)
      std::fprintf(stderr, "korvel-test-run: (no stacks: gdb could not read them)\n");
  }
}

// Ends this process by the signal that ended the test (or stopped this).
[[noreturn]] void endAs(int sig) {
  prctl(PR_SET_DUMPABLE, 0); // a crashed test has dumped its own core
  signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
  std::_Exit(128 + sig);
}

} // namespace

int main(int argc, char **argv) {
  bool xServer = false;
  long deadline = 0;
  int at = 1;
  for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) {
    if (std::strcmp(argv[at], "--xvfb") == 0)
      xServer = true;
    else if (std::strcmp(argv[at], "--deadline") == 0 && at + 1 < argc)
      deadline = std::strtol(argv[++at], nullptr, 10);
    else
      fail(std::string("unknown option ") + argv[at]);
  }
  if (at + 1 >= argc)
    fail("usage: korvel-test-run [--xvfb] [--deadline <seconds>] -- <command> [args...]");
  char **command = argv + at + 1;
  for (char **a = command; *a; ++a)
    if (std::strncmp(*a, "--gtest_list_tests", 18) == 0) {
      execvp(command[0], command);
      fail(std::string("cannot run ") + command[0] + ": " + std::strerror(errno));
    }

  // Everything the test starts stays below this process, and this process
  // goes when CTest does.
  const pid_t parent = getppid();
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  const sigset_t handled = handledSignals();
  sigprocmask(SIG_BLOCK, &handled, nullptr);
  if (getppid() != parent)
    return 1;

  if (xServer) {
    setenv("DISPLAY", startXServer().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const std::string bus = startSessionBus();
    if (!bus.empty())
      setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  }

  const pid_t test = fork();
  if (test < 0)
    fail("cannot start the test");
  if (test == 0) {
    asFreshChild();
    execvp(command[0], command);
    std::fprintf(stderr, "korvel-test-run: cannot run %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
  }

  int status = 0;
  bool ended = false;
  int stoppedBy = 0;
  const auto started = Clock::now();
  while (!ended && !stoppedBy) {
    timespec wait{1, 0};
    siginfo_t info;
    const int sig = sigtimedwait(&handled, &info, &wait);
    if (sig == SIGCHLD)
      reap(test, &status, &ended);
    else if (sig > 0)
      stoppedBy = sig;
    if (!ended && !stoppedBy && deadline > 0 &&
        Clock::now() - started > std::chrono::seconds(deadline)) {
      std::fprintf(stderr, "korvel-test-run: the test still runs after %ld s; ending it.\n",
                   deadline);
      printStacks(test);
      endEverything(test, &status, &ended);
      return 1;
    }
  }
  endEverything(test, &status, &ended);
  if (stoppedBy)
    endAs(stoppedBy);
  if (WIFSIGNALED(status))
    endAs(WTERMSIG(status)); // reported as the test's own end
  return WEXITSTATUS(status);
}
