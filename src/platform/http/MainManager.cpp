/*
 * Creates one shared network manager on first use, owned by the application object.
 */
#include "platform/http/MainManager.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

namespace platform::http {

QNetworkAccessManager *mainManager() {
  static QPointer<QNetworkAccessManager> manager;
  // The QPointer turns null when the manager is deleted, so the next call makes a new one.
  if (!manager) {
    manager = new QNetworkAccessManager(QCoreApplication::instance());
    manager->setAutoDeleteReplies(false);
  }
  return manager;
}

} // namespace platform::http
