// Start-up to the painted tray icon and idle memory of Korvel, beside a
// minimal Qt Widgets tray program and, when it is installed, Flameshot
// (`bash scripts/setup.sh --bench` installs it), launched in turns in the same run. Goals:
// launch to the icon painted within 1.2x of the minimal program, idle PSS
// at most 1.0x Flameshot's, idle RSS under 50 MiB.
//
// The bench is the display's system tray (the XEmbed protocol): it owns the
// tray selection before any program starts and embeds each icon that docks.
// The clock of a launch runs from just before the program is spawned to the
// moment its icon is painted as the screen shows it: from the dock request
// on, the bench reads the icon's square from the screen's pixels over and
// over, and the icon is painted when those pixels last changed (they are
// then still the same a second later). The CPU time its threads had used
// at that moment is read too (user + system, which moves less with the
// machine's load than the wall clock). The program is then left alone for
// a few seconds (its idle work runs) and its resident and proportional
// memory and mapped shared libraries are read from /proc. Korvel's PSS is
// compared with Flameshot's as on a desktop where no other program uses
// either toolkit: files only one of the two maps count whole, files both
// map are divided among the same neighbours (see pssWithoutOutsideSharing);
// the PSS as the kernel divided it is printed beside. Every program
// gets the same fresh home folder and environment, with a session bus of
// its own as a desktop session has, in which Korvel and
// Flameshot are configured as after their first run (no welcome windows,
// no start-up message, no update check). Each round launches every program
// once, in turn; the ratio of each round is one sample, and the median of
// those, with their spread, is the figure. Run it under an X server
// without another tray:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_startup [options]
// Options: --rounds N (default 7), --idle S (seconds before the memory is
// read, default 10), --program LABEL=PATH (more programs, e.g. an older
// build; the defaults are "minimal", "korvel" and "flameshot").
#include <xcb/xcb.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchStats.h"
#include "support/XembedTrayHost.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

double nowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The machine's load (the 1-minute average): other programs' work moves the
// wall clock, and less the CPU times.
double loadAverage() {
  double load = -1;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

// ---- The tray ----

class TrayHost {
public:
  bool open() {
    if (!host_.open(240))
      return false;
    conn_ = host_.connection();
    width_ = host_.screen()->width_in_pixels;
    height_ = host_.screen()->height_in_pixels;
    pidAtom_ = host_.atom("_NET_WM_PID");
    return true;
  }

  int width() const { return width_; }
  int height() const { return height_; }

  // Serves the tray until `deadline` (ms on the bench's clock), or until an
  // icon of `pid` docks when `pid` is not 0. Answers the dock time, or -1.
  double serve(double deadline, pid_t pid) {
    for (;;) {
      while (xcb_generic_event_t *e = xcb_poll_for_event(conn_)) {
        const double at = nowMs();
        const pid_t docked = handle(e);
        std::free(e);
        if (pid && docked == pid)
          return at;
      }
      const double left = deadline - nowMs();
      if (left <= 0)
        return -1;
      pollfd p{xcb_get_file_descriptor(conn_), POLLIN, 0};
      ::poll(&p, 1, int(std::min(left, 50.0)) + 1);
      if (xcb_connection_has_error(conn_))
        return -1;
    }
  }

  // Reads the last docked icon's square from the screen until its pixels
  // have not changed for `settleMs` (at most until `deadline`), serving the
  // tray meanwhile. Answers when they last changed, or -1 when they never
  // did; `onChange` runs at each change (e.g. to read the CPU time then).
  template <typename F> double watchPaint(double deadline, double settleMs, F onChange) {
    std::vector<uint8_t> last;
    double changed = -1;
    const double start = nowMs();
    for (;;) {
      while (xcb_generic_event_t *e = xcb_poll_for_event(conn_)) {
        handle(e);
        std::free(e);
      }
      std::vector<uint8_t> pixels = host_.iconPixels(iconX_);
      const double at = nowMs();
      if (!pixels.empty() && pixels != last) {
        // The first read is the tray's empty square, not a paint.
        if (!last.empty()) {
          changed = at;
          onChange();
        }
        last = std::move(pixels);
      }
      const double quietSince = changed >= 0 ? changed : start;
      if (at - quietSince > settleMs || at > deadline || xcb_connection_has_error(conn_))
        return changed;
      ::usleep(500);
    }
  }

private:
  pid_t windowPid(xcb_window_t w) {
    auto *r = xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, w, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t pid = 0;
    if (r && xcb_get_property_value_length(r) >= 4)
      pid = pid_t(*static_cast<uint32_t *>(xcb_get_property_value(r)));
    std::free(r);
    return pid;
  }

  // Embeds a docking icon as a tray does; answers the pid of its owner.
  pid_t handle(xcb_generic_event_t *e) {
    const xcb_window_t icon = host_.dockRequest(e);
    if (!icon)
      return 0;
    const pid_t pid = windowPid(icon);
    iconX_ = int16_t(24 * (slot_++ % 10));
    host_.embed(icon, iconX_);
    return pid;
  }

  testing_support::XembedTrayHost host_;
  int16_t iconX_ = 0; // where the last icon docked, in the tray (at the screen's corner)
  xcb_connection_t *conn_ = nullptr;
  xcb_atom_t pidAtom_ = 0;
  int width_ = 0, height_ = 0;
  int slot_ = 0;
};

// ---- A launched program ----

struct Sample {
  double startMs = -1; // launch to the icon painted
  double dockMs = -1;  // launch to the dock request
  double cpuMs = 0;    // CPU time of all its threads (user + system) when the icon was painted
  double rssMiB = 0, anonMiB = 0, fileMiB = 0, shmemMiB = 0;
  double pssMiB = 0; // proportional set size: shared pages divided among their users
  int libraries = 0;
  std::set<std::string> heavy;
  std::set<std::string> mapped; // file names of the shared libraries
  // Where the PSS is, from /proc/PID/smaps (MiB): the heap, other private
  // memory (thread stacks and arenas, Qt's anonymous maps), memory shared
  // with the display server, and each mapped file by its name.
  double heapPss = 0, anonPss = 0, shmPss = 0;
  std::map<std::string, std::pair<double, double>> files; // name -> (PSS, RSS)
};

// PSS as the kernel divides it depends on what else runs: a page of a
// library that three other programs map counts a quarter. The two programs
// compared do not share their conditions here: Korvel's Qt 6 libraries are
// also mapped by whatever other Qt 6 program runs on the machine (a test,
// another build's program), Flameshot's Qt 5 ones by nothing. Both are
// measured as on a desktop where no other program uses their toolkit:
// a file that only one of the two maps (its toolkit, its own libraries, its
// executable) counts whole, and files both map (the C and C++ runtimes,
// X11, fonts, ICU) are divided as the kernel divides them, among the same
// neighbours for both. Memory shared with the display server is divided
// between the program and the server for both.
double pssWithoutOutsideSharing(const Sample &s, const Sample &other) {
  double pss = s.pssMiB;
  for (const auto &[name, figures] : s.files)
    if (!other.files.count(name))
      pss += figures.second - figures.first;
  return pss;
}

// Libraries that only some windows or the network need; none should be
// mapped at idle.
const std::vector<std::pair<std::string, std::string>> kHeavy = {
    {"WebEngine", "Qt6WebEngine"}, {"Quick/QML", "libQt6Qml"}, {"Quick/QML", "libQt6Quick"},
    {"Multimedia", "Multimedia"},  {"FFmpeg", "libavcodec"},   {"FFmpeg", "libavformat"},
    {"FFmpeg", "libavdevice"},     {"OpenGL", "libGLX_mesa"},  {"OpenGL", "dri.so"},
    {"OpenGL", "libLLVM"},         {"OpenGL", "libgallium"},   {"OpenGL", "libEGL_mesa"},
    {"curl", "libcurl"},           {"OpenSSL", "libssl.so"},   {"OpenSSL", "libcrypto.so"},
};

void readMemory(pid_t pid, Sample &s) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  double kib = 0;
  std::string line;
  while (std::getline(status, line)) {
    std::istringstream in(line);
    in >> key >> kib;
    if (key == "VmRSS:")
      s.rssMiB = kib / 1024;
    else if (key == "RssAnon:")
      s.anonMiB = kib / 1024;
    else if (key == "RssFile:")
      s.fileMiB = kib / 1024;
    else if (key == "RssShmem:")
      s.shmemMiB = kib / 1024;
  }
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  while (std::getline(rollup, line)) {
    std::istringstream in(line);
    in >> key >> kib;
    if (key == "Pss:")
      s.pssMiB = kib / 1024;
  }
  // Each mapping's header line names it; its Rss: and Pss: lines follow.
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::set<std::string> libs;
  enum class Kind { Heap, Anon, Shm, File } kind = Kind::Anon;
  std::string name;
  while (std::getline(smaps, line)) {
    const auto colon = line.find(':');
    const bool header = colon == std::string::npos || line.find('-') < colon;
    if (header) {
      std::istringstream in(line);
      std::string range, perms, offset, dev, inode, path;
      in >> range >> perms >> offset >> dev >> inode;
      std::getline(in >> std::ws, path);
      name.clear();
      if (path == "[heap]")
        kind = Kind::Heap;
      else if (path.empty() || path[0] == '[')
        kind = Kind::Anon;
      else if (path.rfind("/memfd:", 0) == 0 || path.rfind("/SYSV", 0) == 0 ||
               path.rfind("/dev/shm/", 0) == 0)
        kind = Kind::Shm;
      else {
        kind = Kind::File;
        name = path.substr(path.rfind('/') + 1);
        if (path.find(".so") != std::string::npos) {
          libs.insert(path);
          s.mapped.insert(name);
          for (const auto &[group, pattern] : kHeavy)
            if (path.find(pattern) != std::string::npos)
              s.heavy.insert(group);
        }
      }
      continue;
    }
    std::istringstream in(line);
    in >> key >> kib;
    const double mib = kib / 1024;
    if (key == "Pss:") {
      switch (kind) {
      case Kind::Heap:
        s.heapPss += mib;
        break;
      case Kind::Anon:
        s.anonPss += mib;
        break;
      case Kind::Shm:
        s.shmPss += mib;
        break;
      case Kind::File:
        s.files[name].first += mib;
        break;
      }
    } else if (key == "Rss:" && kind == Kind::File) {
      s.files[name].second += mib;
    }
  }
  s.libraries = int(libs.size());
}

// CPU time the process's live threads have run so far, from the scheduler's
// nanosecond counters (stable under load, unlike the wall clock).
double cpuMs(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double ns = 0;
  if (DIR *dir = ::opendir(tasks.c_str())) {
    while (const dirent *e = ::readdir(dir)) {
      if (e->d_name[0] == '.')
        continue;
      std::ifstream stat(tasks + "/" + e->d_name + "/schedstat");
      double onCpu = 0;
      if (stat >> onCpu)
        ns += onCpu;
    }
    ::closedir(dir);
  }
  return ns / 1e6;
}

void stop(pid_t pid) {
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid)
      return;
    ::usleep(20000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

Sample launch(TrayHost &tray, const std::string &path, double idleSeconds) {
  Sample s;
  std::vector<char *> argv{const_cast<char *>(path.c_str()), nullptr};
  // The programs' own output would only mix with the figures.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const double t0 = nowMs();
  const int spawned = posix_spawn(&pid, path.c_str(), &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s\n", path.c_str());
    return s;
  }
  const double docked = tray.serve(t0 + 30000, pid);
  if (docked >= 0) {
    s.dockMs = docked - t0;
    double cpuAtChange = 0;
    const double painted = tray.watchPaint(docked + 10000, 1000, [&] { cpuAtChange = cpuMs(pid); });
    if (painted >= 0) {
      s.startMs = painted - t0;
      s.cpuMs = cpuAtChange;
    } else {
      std::fprintf(stderr, "%s: the icon was never painted\n", path.c_str());
    }
    // The idle time counts from the paint (about a second ago).
    tray.serve(nowMs() + std::max(0.0, idleSeconds * 1000 - 1000), 0);
    readMemory(pid, s);
  } else {
    std::fprintf(stderr, "%s: no tray icon within 30 s\n", path.c_str());
  }
  stop(pid);
  tray.serve(nowMs() + 200, 0); // let the icon go before the next launch
  return s;
}

std::string makeHome() {
  char tmpl[] = "/tmp/korvel-startup-XXXXXX";
  const char *dir = ::mkdtemp(tmpl);
  if (!dir)
    return {};
  const std::string home = dir;
  for (const char *sub : {"/config", "/data", "/cache", "/runtime"})
    ::mkdir((home + sub).c_str(), 0700);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
  // A user who has seen What's New and the first-run splash: the launch
  // measured is the everyday one, not the first one that waits for them.
  ::mkdir((home + "/config/Korvel").c_str(), 0700);
  if (FILE *f = std::fopen((home + "/config/Korvel/org.korvel.Korvel.conf").c_str(), "w")) {
    std::fprintf(f, "[General]\nWhatsNewVersion=%s\nisFirstTime=NO\n", KORVEL_VERSION);
    std::fclose(f);
  }
  // Flameshot as its users keep it: no start-up message or help on launch,
  // no update check over the network, not added to the autostart.
  ::mkdir((home + "/config/flameshot").c_str(), 0700);
  if (FILE *f = std::fopen((home + "/config/flameshot/flameshot.ini").c_str(), "w")) {
    std::fprintf(f, "[General]\nshowStartupLaunchMessage=false\nshowHelp=false\n"
                    "showDesktopNotification=false\ncheckForUpdates=false\nstartupLaunch=false\n"
                    "disabledTrayIcon=false\n");
    std::fclose(f);
  }
  return home;
}

// The programs start in a session as a desktop's: with its session bus.
// Without one libdbus starts dbus-launch from each program at every start
// (a fork of the whole process, then a copy of each page it writes until
// that child has gone), which no desktop user meets and which costs a
// larger process more. Answers the bus's pid, or 0 when dbus-daemon cannot
// be started (the programs then go without, as before).
pid_t startSessionBus() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3); // the address comes on fd 3
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char *argv[] = {const_cast<char *>("dbus-daemon"),       const_cast<char *>("--session"),
                  const_cast<char *>("--nofork"),          const_cast<char *>("--nopidfile"),
                  const_cast<char *>("--print-address=3"), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "dbus-daemon", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string address;
  char c = 0;
  pollfd p{fds[0], POLLIN, 0};
  while (spawned == 0 && ::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
    address += c;
  ::close(fds[0]);
  if (spawned != 0)
    return 0;
  if (address.empty()) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return 0;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  return pid;
}

} // namespace

int main(int argc, char **argv) {
  int rounds = 7;
  double idle = 10;
  std::vector<std::pair<std::string, std::string>> programs = {{"minimal", KORVEL_MINIMAL_TRAY},
                                                               {"korvel", KORVEL_EXECUTABLE}};
  // Flameshot, when installed, is the reference for idle memory (it is
  // never needed to build or run Korvel).
  if (::access("/usr/bin/flameshot", X_OK) == 0)
    programs.emplace_back("flameshot", "/usr/bin/flameshot");
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--idle" && i + 1 < argc)
      idle = std::atof(argv[++i]);
    else if (a == "--program" && i + 1 < argc) {
      const std::string p = argv[++i];
      const auto eq = p.find('=');
      if (eq == std::string::npos) {
        std::fprintf(stderr, "--program takes LABEL=PATH\n");
        return 2;
      }
      programs.emplace_back(p.substr(0, eq), p.substr(eq + 1));
    } else {
      std::fprintf(stderr, "usage: %s [--rounds N] [--idle S] [--program LABEL=PATH]...\n",
                   argv[0]);
      return 2;
    }
  }
  TrayHost tray;
  if (!tray.open()) {
    std::fprintf(stderr, "bench_startup needs an X display without another system tray\n");
    return 1;
  }
  const std::string home = makeHome();
  if (home.empty())
    return 1;
  const pid_t sessionBus = startSessionBus();

  const double loadBefore = loadAverage();
  // One launch of each first, not counted: the first run of Korvel shows
  // its welcome window, and the files come into the page cache.
  for (const auto &[label, path] : programs)
    launch(tray, path, 1);
  std::map<std::string, std::vector<Sample>> samples;
  for (int r = 0; r < rounds; ++r)
    for (const auto &[label, path] : programs)
      samples[label].push_back(launch(tray, path, idle));
  if (sessionBus) {
    ::kill(sessionBus, SIGTERM);
    ::waitpid(sessionBus, nullptr, 0);
  }

  std::printf(
      "start-up to the painted tray icon (its pixels read from the screen by the bench's\n"
      "tray), screen %dx%d, %d rounds, the programs launched in turns; memory after %.0f s\n"
      "idle; machine load (1-minute average) %.2f before, %.2f after\n",
      tray.width(), tray.height(), rounds, idle, loadBefore, loadAverage());
  std::printf("%s\n", sessionBus ? "the programs ran in a session with its own session bus"
                                 : "no session bus (dbus-daemon did not start): each program "
                                   "started dbus-launch to find one");
  std::printf("%-10s %9s %9s %9s %9s %9s %9s  %-22s %8s %5s  %s\n", "program", "painted", "min",
              "max", "vs min.", "docked", "CPU", "idle RSS (anon/file/shm)", "PSS", "libs",
              "heavy libraries mapped");
  std::map<std::string, double> startOf, cpuOf, rssOf, pssOf;
  const double minimal = [&] {
    std::vector<double> v;
    for (const Sample &s : samples["minimal"])
      if (s.startMs >= 0)
        v.push_back(s.startMs);
    return median(v);
  }();
  for (const auto &[label, path] : programs) {
    std::vector<double> start, dock, cpu, rss, anon, file, shm, pss, libs;
    std::set<std::string> heavy;
    for (const Sample &s : samples[label]) {
      if (s.startMs < 0)
        continue;
      start.push_back(s.startMs);
      dock.push_back(s.dockMs);
      cpu.push_back(s.cpuMs);
      rss.push_back(s.rssMiB);
      anon.push_back(s.anonMiB);
      file.push_back(s.fileMiB);
      shm.push_back(s.shmemMiB);
      pss.push_back(s.pssMiB);
      libs.push_back(s.libraries);
      heavy.insert(s.heavy.begin(), s.heavy.end());
    }
    if (start.empty()) {
      std::printf("%-10s no launch painted its icon\n", label.c_str());
      continue;
    }
    std::string heavyList;
    for (const std::string &h : heavy)
      heavyList += (heavyList.empty() ? "" : ", ") + h;
    char memory[64];
    std::snprintf(memory, sizeof memory, "%5.1f MiB (%.0f/%.0f/%.0f)", median(rss), median(anon),
                  median(file), median(shm));
    std::printf("%-10s %6.0f ms %6.0f ms %6.0f ms %8.2fx %6.0f ms %6.0f ms  %-22s %4.1f MiB %5.0f  "
                "%s\n",
                label.c_str(), median(start), *std::min_element(start.begin(), start.end()),
                *std::max_element(start.begin(), start.end()),
                minimal > 0 ? median(start) / minimal : 0.0, median(dock), median(cpu), memory,
                median(pss), median(libs), heavyList.empty() ? "none" : heavyList.c_str());
    startOf[label] = median(start);
    cpuOf[label] = median(cpu);
    rssOf[label] = median(rss);
    pssOf[label] = median(pss);
  }
  // What each program maps beyond the minimal one: where launch time and
  // memory go first.
  std::set<std::string> minimalLibs;
  for (const Sample &s : samples["minimal"])
    minimalLibs.insert(s.mapped.begin(), s.mapped.end());
  for (const auto &[label, path] : programs) {
    if (label == "minimal" || samples[label].empty())
      continue;
    std::string extra;
    for (const std::string &lib : samples[label].back().mapped)
      if (!minimalLibs.count(lib))
        extra += " " + lib;
    std::printf("mapped by %s, not by minimal:%s\n", label.c_str(),
                extra.empty() ? " none" : extra.c_str());
  }
  // The ratios of the rounds: each round launched every program once, in turn.
  const auto ratios = [&](const std::string &a, const std::string &b, double Sample::*figure) {
    std::vector<double> out;
    for (size_t i = 0; i < std::min(samples[a].size(), samples[b].size()); ++i) {
      const Sample &x = samples[a][i], &y = samples[b][i];
      if (x.startMs >= 0 && y.startMs >= 0 && y.*figure > 0)
        out.push_back(x.*figure / y.*figure);
    }
    return out;
  };
  reportPair("launch to the icon painted, vs minimal tray", "ms", startOf["korvel"],
             startOf["minimal"], Goal::RatioAtMost, 1.2);
  reportPairedRatio("launch to the icon painted, vs minimal tray",
                    ratios("korvel", "minimal", &Sample::startMs), 1.2, false);
  reportPair("CPU to the icon painted, vs minimal tray", "ms", cpuOf["korvel"], cpuOf["minimal"],
             Goal::RatioAtMost, 1.2);
  reportPairedRatio("CPU to the icon painted, vs minimal tray",
                    ratios("korvel", "minimal", &Sample::cpuMs), 1.2, false);
  if (pssOf.count("flameshot")) {
    // Each program's PSS beside the other's in the same round, with files
    // only one of them maps counted whole (see pssWithoutOutsideSharing).
    std::map<std::string, std::vector<double>> alone;
    std::vector<double> aloneRatios;
    const auto &ks = samples["korvel"], &fs = samples["flameshot"];
    for (size_t i = 0; i < std::min(ks.size(), fs.size()); ++i) {
      if (ks[i].startMs < 0 || fs[i].startMs < 0)
        continue;
      alone["korvel"].push_back(pssWithoutOutsideSharing(ks[i], fs[i]));
      alone["flameshot"].push_back(pssWithoutOutsideSharing(fs[i], ks[i]));
      aloneRatios.push_back(alone["korvel"].back() / alone["flameshot"].back());
    }
    // Where it is: the minimal tray is read against Flameshot too (its
    // Qt 6 counted whole), the floor of any Qt 6 tray program.
    std::printf("idle PSS by part (MiB, medians; files only one of the pair maps counted whole):\n"
                "%-10s %7s %7s %7s %9s %14s %14s\n",
                "program", "total", "heap", "anon", "shm/X", "own files", "common files");
    for (const auto &[label, path] : programs) {
      const std::string other = label == "flameshot" ? "korvel" : "flameshot";
      std::vector<double> total, heap, anon, shm, own, common;
      const auto &xs = samples[label], &ys = samples[other];
      for (size_t i = 0; i < std::min(xs.size(), ys.size()); ++i) {
        if (xs[i].startMs < 0 || ys[i].startMs < 0)
          continue;
        double ownFiles = 0, commonFiles = 0;
        for (const auto &[name, figures] : xs[i].files) {
          if (ys[i].files.count(name))
            commonFiles += figures.first;
          else
            ownFiles += figures.second;
        }
        total.push_back(pssWithoutOutsideSharing(xs[i], ys[i]));
        heap.push_back(xs[i].heapPss);
        anon.push_back(xs[i].anonPss);
        shm.push_back(xs[i].shmPss);
        own.push_back(ownFiles);
        common.push_back(commonFiles);
      }
      if (!total.empty())
        std::printf("%-10s %7.1f %7.1f %7.1f %9.1f %14.1f %14.1f\n", label.c_str(), median(total),
                    median(heap), median(anon), median(shm), median(own), median(common));
    }
    reportPair("idle PSS, vs Flameshot (configured)", "MiB", median(alone["korvel"]),
               median(alone["flameshot"]), Goal::RatioAtMost, 1.0);
    reportPairedRatio("idle PSS, vs Flameshot (configured)", aloneRatios, 1.0, false);
    // As the kernel counted it at that moment, with whatever else shared
    // the libraries: for comparison only, it moves with the machine.
    std::printf("idle PSS as the kernel divided it (other programs sharing libraries): "
                "Korvel %.1f MiB, Flameshot %.1f MiB, paired median %.3fx\n",
                pssOf["korvel"], pssOf["flameshot"],
                median(ratios("korvel", "flameshot", &Sample::pssMiB)));
  } else {
    std::printf("idle PSS vs Flameshot: NOT MEASURED (Flameshot is not installed: "
                "bash scripts/setup.sh --bench)\n");
  }
  reportPair("idle RSS, vs minimal tray", "MiB", rssOf["korvel"], rssOf["minimal"], Goal::Below,
             50);
  return 0;
}
