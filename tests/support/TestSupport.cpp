/*
 * Gives tests their helpers for waiting, running programs, finding X windows, moving the pointer
 * and reading colours. waitUntil() is the base of those that keep the event loop going: xdotool()
 * polls its process through it, and movePointer() polls the cursor position. runProgram() blocks
 * instead, and findXWindow() and xWindowGeometry() pick their results out of the output it
 * captures.
 */
#include "support/TestSupport.h"

#include <QColor>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace testing_support {

QString testHome() {
  return qEnvironmentVariable("HOME");
}

bool waitUntil(const std::function<bool()> &pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  // pred() is tested before the deadline, so even a timeout of 0 gives it one chance.
  while (!pred()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents() returns at once when nothing is pending; the short sleep keeps the loop from
    // using a whole core.
    QThread::msleep(2);
  }
  return true;
}

QString sourcePath(const QString &relative) {
  return QStringLiteral(KORVEL_TESTS_DIR) + "/" + relative;
}

int runProgram(const QString &program, const QStringList &args, QString *out) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(15000);
  if (out)
    *out = QString::fromLocal8Bit(p.readAllStandardOutput());
  // A program still running after the wait is not NotRunning, and a crashed one has CrashExit, so
  // both give -1.
  return p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit ? p.exitCode()
                                                                                     : -1;
}

QString findXWindow(const QString &titlePattern, int seconds) {
  QString out;
  runProgram("timeout",
             {QString::number(seconds), "xdotool", "search", "--sync", "--onlyvisible", "--name",
              titlePattern},
             &out);
  // value(0) of an empty list is an empty string, so finding no window needs no special case.
  return out.split('\n', Qt::SkipEmptyParts).value(0);
}

QRect xWindowGeometry(const QString &window) {
  QString shell;
  runProgram("xdotool", {"getwindowgeometry", "--shell", window}, &shell);
  const auto value = [&](const char *key) {
    // The line "WIDTH=640" gives 640; a key that is absent captures nothing and gives 0.
    return QRegularExpression(QString("%1=(\\d+)").arg(key)).match(shell).captured(1).toInt();
  };
  return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

int xdotool(const QStringList &args) {
  QProcess tool;
  tool.start("xdotool", args);
  waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 30000);
  return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

bool movePointer(const QPoint &to) {
  if (runProgram("xdotool", {"mousemove", QString::number(to.x()), QString::number(to.y())}) != 0)
    return false;
  return waitUntil([&] { return QCursor::pos() == to; });
}

QPalette darkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(45, 45, 48));
  p.setColor(QPalette::WindowText, QColor(230, 230, 230));
  p.setColor(QPalette::Base, QColor(30, 30, 32));
  p.setColor(QPalette::AlternateBase, QColor(50, 50, 54));
  p.setColor(QPalette::Text, QColor(230, 230, 230));
  p.setColor(QPalette::Button, QColor(60, 60, 64));
  p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  p.setColor(QPalette::Highlight, QColor(232, 78, 19));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
  return p;
}

QRgb commonestColour(const QImage &image, const QRect &area) {
  QHash<QRgb, int> counts;
  // Clipping keeps pixel() inside the image. An area wholly outside leaves an empty rectangle, the
  // loops do not run, and the starting black is returned.
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      ++counts[image.pixel(x, y) | 0xff000000];
  QRgb commonest = 0xff000000;
  int most = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most) {
      most = it.value();
      commonest = it.key();
    }
  return commonest;
}

} // namespace testing_support
