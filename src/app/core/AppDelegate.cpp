/*
 * Creates the single application object on first use and limits the step counter's setter to 0
 * through 999.
 */
#include "app/core/AppDelegate.h"

AppDelegate::AppDelegate() = default;

AppDelegate *AppDelegate::getAppDelegate() {
  static AppDelegate *instance = new AppDelegate();
  return instance;
}

void AppDelegate::setStepIncrementCounter(qint64 n) {
  if (n < 0)
    n = 0;
  else if (n > 999)
    n = 1;
  // 1000 becomes 1, not 0, and -5 becomes 0.
  stepCounter = qint32(n);
}
