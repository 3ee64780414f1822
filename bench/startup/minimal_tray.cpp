// The yardstick for Korvel's start-up: the least a Qt Widgets program needs
// to put an icon with a menu in the tray.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  QPixmap pixmap(22, 22);
  pixmap.fill(Qt::darkCyan);
  QSystemTrayIcon icon{QIcon(pixmap)};
  QMenu menu;
  menu.addAction(QStringLiteral("Quit"), &app, &QApplication::quit);
  icon.setContextMenu(&menu);
  icon.setToolTip(QStringLiteral("minimal tray"));
  icon.show();
  return app.exec();
}
