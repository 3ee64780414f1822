#pragma once

#include "platform/NotificationCenter.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// Notification helpers for any object: post a name carrying one value under
// "VALUE", observe a name, stop observing, read the value back.
namespace QXExtensions {

// Posts name with sender as object and userInfo {"VALUE": value}; an invalid
// value posts an empty userInfo.
void postNotification_withValue(QObject *sender, const QString &name, const QVariant &value);

// Observes name from any object for as long as receiver lives.
platform::NotificationCenter::Token
registerNotification_withSelector(QObject *receiver, const QString &name,
                                  std::function<void(const platform::Notification &)> handler);

void unregisterNotification(QObject *receiver);
void unregisterNotification(QObject *receiver, const QString &name);

// The userInfo's "VALUE" entry, or an invalid QVariant.
QVariant valueFromQXNotification(const platform::Notification &notification);

} // namespace QXExtensions
