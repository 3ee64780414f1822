#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace testing_support {

QString testHome() { return qEnvironmentVariable("HOME"); }

bool waitUntil(const std::function<bool()> &pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

QString sourcePath(const QString &relative) {
  return QStringLiteral(KORVEL_TESTS_DIR) + "/" + relative;
}

} // namespace testing_support
