// The session bus connected ahead on a thread of its own serves the main
// thread as a connection made there would: the bus's signals reach
// receivers on the main thread, and calls are answered.
#include "platform/SessionBusAhead.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

TEST(SessionBusAhead, TheConnectionMadeAheadServesTheMainThread) {
  {
    platform::SessionBusAhead ahead;
    ahead.wait();
  }
  // Made ahead, not by the main thread's first use below: a connection
  // looked up by its name is not made by the lookup (the name is Qt's own
  // for the session bus).
  ASSERT_TRUE(QDBusConnection(QStringLiteral("qt_default_session_bus")).isConnected())
      << "the session bus was not connected ahead";
  QDBusConnection bus = QDBusConnection::sessionBus();
  ASSERT_TRUE(bus.isConnected()) << "the test runs in its own session bus";
  const QString name = QStringLiteral("org.korvel.SessionBusAheadTest");
  QDBusServiceWatcher watcher(name, bus, QDBusServiceWatcher::WatchForRegistration);
  bool registered = false;
  QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered,
                   [&](const QString &service) { registered = service == name; });
  {
    QDBusConnection other =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    ASSERT_TRUE(other.registerService(name));
    EXPECT_TRUE(testing_support::waitUntil([&] { return registered; }));
    EXPECT_TRUE(bus.interface()->isServiceRegistered(name).value());
    other.unregisterService(name);
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}
