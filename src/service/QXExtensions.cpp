/*
 * Wraps the default notification center so that one value can travel with a notification: posting
 * and reading must agree on the "VALUE" key.
 */
#include "service/QXExtensions.h"

namespace QXExtensions {

void postNotification_withValue(QObject *sender, const QString &name, const QVariant &value) {
  QVariantMap info;
  // An invalid value adds no entry, and valueFromQXNotification() then answers an invalid
  // QVariant.
  if (value.isValid())
    info.insert(QStringLiteral("VALUE"), value);
  platform::NotificationCenter::defaultCenter().post(name, sender, info);
}

// Handlers are tied to the receiver, so unregisterNotification() can drop them without the token
// returned here.
platform::NotificationCenter::Token
registerNotification_withSelector(QObject *receiver, const QString &name,
                                  std::function<void(const platform::Notification &)> handler) {
  return platform::NotificationCenter::defaultCenter().addObserver(name, nullptr,
                                                                   std::move(handler), receiver);
}

void unregisterNotification(QObject *receiver) {
  platform::NotificationCenter::defaultCenter().removeObserver(receiver);
}

void unregisterNotification(QObject *receiver, const QString &name) {
  platform::NotificationCenter::defaultCenter().removeObserver(receiver, name);
}

QVariant valueFromQXNotification(const platform::Notification &notification) {
  return notification.userInfo.value(QStringLiteral("VALUE"));
}

} // namespace QXExtensions
