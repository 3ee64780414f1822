// korvel: the tray capture tool. Everything the process does at start-up is
// in the application object (src/app); this only makes the Qt application.
#include "platform/UnixSignals.h"

#include <QApplication>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Korvel");
  app.setOrganizationName("Korvel");
  app.setQuitOnLastWindowClosed(false);
  platform::installQuitOnSignals();
  return app.exec();
}
