/*
 * Checks who is told of a post, in what order, and on which thread. The observer blocks capture
 * locals by reference and leave their trace in them, and the checks read that trace straight after
 * post(), so delivery has to happen before post() returns. The last test is the exception:
 * postOnMainThread() leaves the delivery to the main thread's event loop.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <memory>

using platform::Notification;
using platform::NotificationCenter;

TEST(NotificationCenter, DeliversByNameAndSenderInRegistrationOrder) {
  NotificationCenter nc;
  QObject a, b;
  QStringList log;
  nc.addObserver("X", nullptr,
                 [&](const Notification &n) { log << "any:" + n.userInfo["v"].toString(); });
  nc.addObserver("X", &a, [&](const Notification &) { log << "fromA"; });
  nc.addObserver("Y", nullptr, [&](const Notification &) { log << "y"; });
  // The sender b matches just the null-sender block; a then matches both, in the order they were
  // added.
  nc.post("X", &b, {{"v", "1"}});
  nc.post("X", &a, {{"v", "2"}});
  EXPECT_EQ(log, (QStringList{"any:1", "any:2", "fromA"}));
}

TEST(NotificationCenter, RemovalByTokenContextAndDestruction) {
  NotificationCenter nc;
  int hits = 0;
  auto ctx = std::make_unique<QObject>();
  QObject other;
  const auto t = nc.addObserver("N", nullptr, [&](const Notification &) { ++hits; });
  nc.addObserver(ctx.get(), "N", [&](const Notification &) { hits += 10; });
  nc.addObserver(&other, "N", [&](const Notification &) { hits += 100; });
  nc.addObserver(&other, "M", [&](const Notification &) { hits += 1000; });
  nc.post("N");
  EXPECT_EQ(hits, 111);
  nc.removeObserver(t);
  // Takes away the "N" block of other but not its "M" block, which gives the 1000 below.
  nc.removeObserver(&other, "N");
  ctx.reset(); // destroyed context: its block is gone
  hits = 0;
  nc.post("N");
  nc.post("M");
  EXPECT_EQ(hits, 1000);
  EXPECT_EQ(nc.observerCount("N"), 0);
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsSkipped) {
  NotificationCenter nc;
  int second = 0;
  // Captured by reference, because the first block is made before the second token exists.
  NotificationCenter::Token t2 = 0;
  nc.addObserver("N", nullptr, [&](const Notification &) { nc.removeObserver(t2); });
  t2 = nc.addObserver("N", nullptr, [&](const Notification &) { ++second; });
  nc.post("N");
  EXPECT_EQ(second, 0);
}

TEST(NotificationCenter, PostOnMainThreadFromWorkerArrivesOnMain) {
  NotificationCenter nc;
  QThread *seen = nullptr;
  nc.addObserver("W", nullptr, [&](const Notification &) { seen = QThread::currentThread(); });
  std::unique_ptr<QThread> worker(QThread::create([&] { nc.postOnMainThread("W"); }));
  worker->start();
  // wait() blocks this thread without running its event loop, so nothing is delivered until
  // processEvents().
  worker->wait();
  EXPECT_EQ(seen, nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(seen, QCoreApplication::instance()->thread());
}
