// korvel: the tray capture tool. Everything the process does at start-up is
// in the launcher (src/app/launch); this makes the Qt application and runs it.
#include "app/launch/Launcher.h"
#include "app/launch/ProgramParts.h"
#include "appcore/AppDelegate.h"
#include "platform/ProcessRestart.h"
#include "platform/SessionBusAhead.h"
#include "platform/UnixSignals.h"
#include "ui/Logger.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

bool unset(const char *name) {
  const char *value = std::getenv(name);
  return !value || !*value;
}

} // namespace

int main(int argc, char **argv) {
  // Without a display Qt would abort with little more than "Aborted"; a
  // platform chosen on purpose (QT_QPA_PLATFORM) is left to Qt.
  if (unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM")) {
    std::fputs("Korvel needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set.\n",
               stderr);
    return 1;
  }
  platform::ProcessRestart::rememberStart(argc, argv); // before Qt takes its arguments out
  Logger::installMessageHandler(); // start-up notes go to the log file, not the terminal
  int rc = 0;
  {
    QApplication app(argc, argv);
    app.setApplicationName("Korvel");
    app.setOrganizationName("Korvel");
    app.setApplicationVersion(KORVEL_VERSION);
    app.setQuitOnLastWindowClosed(false);
    // The session's SIGTERM (and SIGINT, SIGHUP) ends the program as the
    // tray's Exit does, without its question.
    platform::installQuitOnSignals([] { AppDelegate::getAppDelegate()->quitNow(); });

    // The session bus connects while the launch goes on (the tray icon
    // needs it).
    platform::SessionBusAhead sessionBus;
    ProgramParts parts; // the subsystems connected to each other
    Launcher launcher;
    launcher.applicationWillFinishLaunching(); // runs on even if it cannot take the socket
    launcher.applicationDidFinishLaunching();
    sessionBus.wait();
    // A quit during the launch (a signal while What's New was up) has left
    // the launch's own event loop: do not enter the program's.
    rc = AppDelegate::getAppDelegate()->isQuitting() ? 0 : app.exec();
    launcher.applicationWillTerminate();
  }
  // A relaunch asked for (the crash question) starts the program again in
  // this same process, once everything above is torn down.
  return platform::ProcessRestart::finish(rc);
}
