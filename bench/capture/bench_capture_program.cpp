// The real program's full-screen hotkey to the capture on screen, measured
// from outside as a user meets it: the korvel executable, signed in to the
// stand-in service, launched fresh each round; the X keyboard presses
// Super+Shift+L (XTest); the clock stops when the editor's canvas shows the
// capture on the display. Each round times the first capture after the
// launch, then closes the editor as a user does (the window's close, "Don't
// save" chosen with the keyboard), waits until the program is idle and times
// a second, warm capture. The reference, in turns with it, is the floor of
// any program doing the same: a bare Xlib program holding the same hotkey
// that grabs the root window and puts the picture in a window of its own
// (its window is taken off the screen before its second capture).
// Goals: the first capture at most 1.5x Korvel's own warm capture of the
// same round (the ratio of each round is a sample; their median and spread
// are printed), and the warm capture under 60 ms.
//
// How the paint is seen: a backdrop window covers the screen with a pattern
// whose every pixel names its own place (red = x mod 256, green = y mod 256,
// blue = the high bits of both). The middle row of the screen is read over
// and over; the capture is on screen once a run of 64 pixels there names
// consecutive places other than where they are (the backdrop itself names
// its own place; window frames, toolbars and blank windows name none in a
// row). Needs the canvas at 100 %, as the editor opens a capture of its own
// screen.
//
//   xvfb-run -a -s "-screen 0 3840x2160x24" build/bench/capture/bench_capture_program
// Options: --rounds N (fresh launches of each, default 5). Run it with no
// window manager and no other program holding Super+Shift+L.
#include "BenchStats.h"

#include "platform/Autostart.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "service/KorvelServiceProvider.h"
#include "support/StandinServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

constexpr int kRun = 64;             // consecutive pixels that show the capture
constexpr int kTimeoutMs = 8000;     // a capture that never shows
constexpr int kWarmUpDelayMs = 1500; // the launch's readying waits this long after its end
const char *const kDemoEmail = "demo@korvel.localhost";

unsigned long patternAt(int x, int y) {
  const unsigned r = unsigned(x) & 255, g = unsigned(y) & 255,
                 b = ((unsigned(x) >> 8 & 15) << 4) | (unsigned(y) >> 8 & 15);
  return (r << 16) | (g << 8) | b;
}

// The place a pixel of the pattern names.
void placeOf(unsigned long pixel, int *x, int *y) {
  const unsigned r = pixel >> 16 & 255, g = pixel >> 8 & 255, b = pixel & 255;
  *x = int(((b >> 4) << 8) | r);
  *y = int(((b & 15) << 8) | g);
}

// Whether the row `y` of the screen shows the pattern moved from its place.
bool showsCapture(Display *dpy, Window root, int width, int y) {
  XImage *row = XGetImage(dpy, root, 0, y, unsigned(width), 1, AllPlanes, ZPixmap);
  if (!row)
    return false;
  int run = 0, lastX = -2, lastY = -1;
  bool found = false;
  for (int x = 0; x < width && !found; ++x) {
    int px = 0, py = 0;
    placeOf(XGetPixel(row, x, 0), &px, &py);
    const bool moved = px != x || py != y;
    run = (moved && px == lastX + 1 && py == lastY) ? run + 1 : (moved ? 1 : 0);
    lastX = px, lastY = py;
    found = run >= kRun;
  }
  XDestroyImage(row);
  return found;
}

// A window under everything else that covers the screen with the pattern.
Window showBackdrop(Display *dpy, int width, int height) {
  const int screen = DefaultScreen(dpy);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  const Window w =
      XCreateWindow(dpy, RootWindow(dpy, screen), 0, 0, unsigned(width), unsigned(height), 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
  XImage *img = XCreateImage(dpy, DefaultVisual(dpy, screen), unsigned(DefaultDepth(dpy, screen)),
                             ZPixmap, 0, nullptr, unsigned(width), unsigned(height), 32, 0);
  img->data = static_cast<char *>(std::malloc(size_t(img->bytes_per_line) * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      XPutPixel(img, x, y, patternAt(x, y));
  const Pixmap pm =
      XCreatePixmap(dpy, w, unsigned(width), unsigned(height), unsigned(DefaultDepth(dpy, screen)));
  XPutImage(dpy, pm, DefaultGC(dpy, screen), img, 0, 0, 0, 0, unsigned(width), unsigned(height));
  XDestroyImage(img);
  XSetWindowBackgroundPixmap(dpy, w, pm);
  XMapWindow(dpy, w);
  XLowerWindow(dpy, w);
  XSync(dpy, False);
  return w;
}

void pressHotkey(Display *dpy) {
  const KeyCode super = XKeysymToKeycode(dpy, XK_Super_L),
                shift = XKeysymToKeycode(dpy, XK_Shift_L), l = XKeysymToKeycode(dpy, XK_l);
  for (KeyCode k : {super, shift, l})
    XTestFakeKeyEvent(dpy, k, True, CurrentTime);
  for (KeyCode k : {l, shift, super})
    XTestFakeKeyEvent(dpy, k, False, CurrentTime);
  XFlush(dpy);
}

void pressKey(Display *dpy, KeySym key) {
  const KeyCode code = XKeysymToKeycode(dpy, key);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  XFlush(dpy);
}

// The viewable top-level windows other than `except`, wider than `minWidth`
// and (when maxWidth > 0) narrower than `maxWidth`.
std::vector<Window> shownWindows(Display *dpy, Window except, int minWidth, int maxWidth) {
  std::vector<Window> out;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count))
    return out;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (children[i] == except || !XGetWindowAttributes(dpy, children[i], &a) ||
        a.map_state != IsViewable || a.width <= minWidth || (maxWidth > 0 && a.width >= maxWidth))
      continue;
    out.push_back(children[i]);
  }
  if (children)
    XFree(children);
  return out;
}

// Closes korvel's editor as a user does: the window's close button (the
// window manager's delete request), then "Don't save" in the question that
// follows (Tab from "Save", Space). False when there was no editor or no
// question.
bool closeEditor(Display *dpy, Window backdrop, int width) {
  const std::vector<Window> editors = shownWindows(dpy, backdrop, width / 2, 0);
  if (editors.empty())
    return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = editors.front();
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, editors.front(), False, NoEventMask, &e);
  XSync(dpy, False);
  QElapsedTimer wait;
  wait.start();
  while (shownWindows(dpy, backdrop, 100, width / 2).empty()) {
    if (wait.elapsed() > 5000)
      return false;
    QThread::msleep(20);
  }
  QThread::msleep(300); // the question takes the keyboard
  pressKey(dpy, XK_Tab);
  pressKey(dpy, XK_space);
  return true;
}

// Waits (at most 5 s) until the middle row shows no capture any more.
bool waitUntilGone(Display *dpy, int width, int height) {
  QElapsedTimer wait;
  wait.start();
  while (showsCapture(dpy, DefaultRootWindow(dpy), width, height / 2)) {
    if (wait.elapsed() > 5000)
      return false;
    QThread::msleep(20);
  }
  return true;
}

// Clock ticks of CPU (user + system) a process has used so far.
long long cpuTicks(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return -1;
  const QByteArray line = stat.readAll();
  // Fields after the command's closing parenthesis: state is the 3rd field,
  // utime and stime the 14th and 15th.
  const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
  return f.size() > 12 ? f[11].toLongLong() + f[12].toLongLong() : -1;
}

// Waits until the process has used no CPU for half a second (at most 20 s).
void waitUntilIdle(qint64 pid) {
  QElapsedTimer wait;
  wait.start();
  long long last = cpuTicks(pid);
  int quiet = 0;
  while (quiet < 5 && wait.elapsed() < 20000) {
    QThread::msleep(100);
    const long long now = cpuTicks(pid);
    quiet = now == last ? quiet + 1 : 0;
    last = now;
  }
}

// Milliseconds from the hotkey to the capture on screen, or -1.
double timeOneCapture(Display *dpy, int width, int height) {
  const Window root = DefaultRootWindow(dpy);
  XSync(dpy, False);
  QElapsedTimer clock;
  clock.start();
  pressHotkey(dpy);
  while (clock.elapsed() < kTimeoutMs) {
    if (showsCapture(dpy, root, width, height / 2))
      return double(clock.nsecsElapsed()) / 1e6;
  }
  return -1;
}

// The reference: holds Super+Shift+L, and on it grabs the root window into
// shared memory (MIT-SHM, as korvel does) and shows the picture at 1:1 in a
// window of its own at (97, 61).
int referenceChild() {
  Display *dpy = XOpenDisplay(nullptr);
  if (!dpy)
    return 2;
  const Window root = DefaultRootWindow(dpy);
  const KeyCode l = XKeysymToKeycode(dpy, XK_l);
  for (unsigned extra : {0u, unsigned(Mod2Mask), unsigned(LockMask), unsigned(Mod2Mask | LockMask)})
    XGrabKey(dpy, l, Mod4Mask | ShiftMask | extra, root, True, GrabModeAsync, GrabModeAsync);
  const int width = DisplayWidth(dpy, 0), height = DisplayHeight(dpy, 0);
  // One shared-memory image, made and touched before the key comes, as a
  // program would keep one ready.
  XShmSegmentInfo segment{};
  XImage *shot = XShmCreateImage(dpy, DefaultVisual(dpy, 0), unsigned(DefaultDepth(dpy, 0)),
                                 ZPixmap, nullptr, &segment, unsigned(width), unsigned(height));
  if (!shot)
    return 2;
  segment.shmid = shmget(IPC_PRIVATE, size_t(shot->bytes_per_line) * height, IPC_CREAT | 0600);
  segment.shmaddr = shot->data = static_cast<char *>(shmat(segment.shmid, nullptr, 0));
  segment.readOnly = False;
  XShmAttach(dpy, &segment);
  XShmGetImage(dpy, root, shot, 0, 0, AllPlanes);
  XSync(dpy, False);
  shmctl(segment.shmid, IPC_RMID, nullptr);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type != KeyPress)
      continue;
    XShmGetImage(dpy, root, shot, 0, 0, AllPlanes);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    const Window w =
        XCreateWindow(dpy, root, 97, 61, unsigned(width - 200), unsigned(height - 120), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
    XMapRaised(dpy, w);
    XShmPutImage(dpy, w, DefaultGC(dpy, 0), shot, 0, 0, 0, 0, unsigned(width - 200),
                 unsigned(height - 120), False);
    XSync(dpy, False);
  }
}

struct Side {
  const char *name;
  std::vector<double> ms, warm;
  std::vector<double> firstOverWarm; // of the rounds that measured both
  int failed = 0, warmFailed = 0;
};

} // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && QByteArray(argv[1]) == "--reference-child")
    return referenceChild();
  int rounds = 5;
  for (int i = 1; i + 1 < argc; ++i)
    if (QByteArray(argv[i]) == "--rounds")
      rounds = std::max(1, atoi(argv[i + 1]));

  // A home of its own, so the settings written here are what korvel reads.
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    qunsetenv(v);
  QCoreApplication app(argc, argv);
  Display *dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::printf("needs an X server (run it under xvfb-run)\n");
    return 1;
  }
  const int width = DisplayWidth(dpy, 0), height = DisplayHeight(dpy, 0);

  testing_support::StandinOptions o;
  o.demoAccount = true;
  o.demoPassword = "korvel-bench-pass";
  testing_support::StandinServer server(o);
  if (!server.isRunning()) {
    std::printf("the stand-in did not start: %s\n", qPrintable(server.errorString()));
    return 1;
  }
  qputenv("KORVEL_SERVICE_BASE_URL", server.baseUrl().toString().toUtf8());
  qputenv("KORVEL_CA_FILE", server.caFile().toUtf8());
  qint64 id = 0;
  for (const auto &u : server.users())
    if (u.email == kDemoEmail)
      id = u.id;
  auto *provider = KorvelServiceProvider::sharedInstance();
  provider->SetServerURL(server.host());
  provider->SetZelcorSessionID(server.createSession(kDemoEmail));
  provider->SetZelcorUserTesselID(id);
  provider->SetUserID(QString::fromLatin1(kDemoEmail));
  settings::isFirstTime.set("NO");
  settings::whatsNewVersion.set(KORVEL_VERSION); // the everyday launch
  settings::disableHotKeys.set(false);
  platform::UserDefaults::standard().synchronize();

  const Window backdrop = showBackdrop(dpy, width, height);
  const std::string loadBefore = loadAverages();
  Side korvel{"korvel"}, reference{"reference"};
  for (int round = 0; round < rounds; ++round) {
    for (Side *side : {&korvel, &reference}) {
      QProcess program;
      program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      if (side == &korvel) {
        QFile::remove(platform::Autostart::entryPath());
        program.start(KORVEL_BINARY, {});
        // The launch has run to its end when it writes the autostart entry;
        // it readies the first capture a moment later (kWarmUpDelayMs), and
        // the user's hotkey comes when that is done too: when the program
        // has gone quiet after it.
        QElapsedTimer wait;
        wait.start();
        while (!QFile::exists(platform::Autostart::entryPath()) && wait.elapsed() < 30000)
          QThread::msleep(20);
        QThread::msleep(kWarmUpDelayMs);
        waitUntilIdle(program.processId());
      } else {
        program.start(QCoreApplication::applicationFilePath(), {"--reference-child"});
        program.waitForReadyRead(10000);
        QThread::msleep(300);
      }
      const double ms = timeOneCapture(dpy, width, height);
      if (ms < 0)
        ++side->failed;
      else
        side->ms.push_back(ms);
      // The warm capture: the first one's window off the screen, the
      // program idle again, the hotkey once more.
      bool closed = ms >= 0;
      if (closed && side == &korvel) {
        closed = closeEditor(dpy, backdrop, width);
      } else if (closed) {
        for (Window w : shownWindows(dpy, backdrop, width / 2, 0))
          XUnmapWindow(dpy, w);
        XSync(dpy, False);
      }
      closed = closed && waitUntilGone(dpy, width, height);
      if (closed) {
        if (side == &korvel)
          waitUntilIdle(program.processId());
        else
          QThread::msleep(300);
      }
      const double warmMs = closed ? timeOneCapture(dpy, width, height) : -1;
      if (warmMs < 0)
        ++side->warmFailed;
      else
        side->warm.push_back(warmMs);
      if (ms >= 0 && warmMs > 0)
        side->firstOverWarm.push_back(ms / warmMs);
      program.kill();
      program.waitForFinished(5000);
      XSync(dpy, False);
      QThread::msleep(300); // the windows go
    }
  }
  std::printf("full-screen hotkey to the capture on screen, %dx%d, the korvel program "
              "launched fresh each round: its first capture after the launch, then a warm\n"
              "one after its editor was closed; beside a bare Xlib grab-and-show program; "
              "%d rounds alternating, medians\n",
              width, height, rounds);
  std::printf("machine load (1, 5, 15 minutes) before %s, after %s\n", loadBefore.c_str(),
              loadAverages().c_str());
  struct Kind {
    const char *name;
    std::vector<double> Side::*ms;
    int Side::*failed;
  };
  for (const Kind &kind :
       {Kind{"first", &Side::ms, &Side::failed}, Kind{"warm", &Side::warm, &Side::warmFailed}}) {
    for (const Side *s : {&korvel, &reference})
      std::printf("%-5s %-10s median %8.1f ms  min %8.1f ms  max %8.1f ms  (%zu measured, %d "
                  "never showed the capture)\n",
                  kind.name, s->name, median(s->*kind.ms), percentile(s->*kind.ms, 0.0),
                  percentile(s->*kind.ms, 1.0), (s->*kind.ms).size(), s->*kind.failed);
    const double k = median(korvel.*kind.ms), r = median(reference.*kind.ms);
    std::printf("%-5s korvel / bare Xlib program %.2f (no goal: the floor)\n", kind.name,
                r > 0 ? k / r : 0.0);
  }
  // (Xlib's headers take the name of Goal's first value.)
  std::printf("%-44s Korvel %9.1f ms median [%.1f..%.1f]  goal < 60 ms  %s\n",
              "warm capture on screen", median(korvel.warm), percentile(korvel.warm, 0),
              percentile(korvel.warm, 1),
              !korvel.warm.empty() && median(korvel.warm) < 60 ? "met" : "NOT MET");
  if (korvel.firstOverWarm.empty())
    std::printf("first capture vs the warm one: NOT MEASURED\n");
  else
    reportPairedRatio("first capture / warm capture (korvel)", korvel.firstOverWarm, 1.5, false);
  XCloseDisplay(dpy);
  // A capture that never showed is a failed run, not a figure.
  const bool anyFailed =
      korvel.failed + korvel.warmFailed + reference.failed + reference.warmFailed > 0;
  return anyFailed || korvel.ms.empty() ? 1 : 0;
}
