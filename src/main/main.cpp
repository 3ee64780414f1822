// korvel: the tray capture tool. Everything the process does at start-up is
// in the launcher (src/app/launch); this makes the Qt application and runs it.
#include "app/launch/Launcher.h"
#include "app/launch/ProgramParts.h"
#include "platform/ProcessRestart.h"
#include "platform/UnixSignals.h"
#include "ui/Logger.h"

#include <QApplication>

int main(int argc, char **argv) {
  platform::ProcessRestart::rememberStart(argc, argv); // before Qt takes its arguments out
  Logger::installMessageHandler(); // start-up notes go to the log file, not the terminal
  int rc = 0;
  {
    QApplication app(argc, argv);
    app.setApplicationName("Korvel");
    app.setOrganizationName("Korvel");
    app.setApplicationVersion(KORVEL_VERSION);
    app.setQuitOnLastWindowClosed(false);
    platform::installQuitOnSignals();

    ProgramParts parts; // the subsystems connected to each other
    Launcher launcher;
    launcher.applicationWillFinishLaunching(); // runs on even if it cannot take the socket
    launcher.applicationDidFinishLaunching();
    rc = app.exec();
    launcher.applicationWillTerminate();
  }
  // A relaunch asked for (the crash question) starts the program again in
  // this same process, once everything above is torn down.
  return platform::ProcessRestart::finish(rc);
}
