// The desktop portal's grabber tells a failure from the user's cancel: with
// no session bus, or with no portal answering on it, every grab fails with
// a reason, and a second request while one is open fails at once.

#include "platform/grab/PortalScreenGrabber.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusConnection>

#include <functional>
#include <optional>

using platform::GrabResult;
using platform::PortalScreenGrabber;

namespace {

// The three grabs, each asked once of the grabber.
struct Grab {
  const char *name;
  std::function<void(PortalScreenGrabber &, platform::ScreenGrabber::Completion)> start;
};

const Grab kGrabs[] = {
    {"region", [](PortalScreenGrabber &g, auto done) { g.selectRegion(std::move(done)); }},
    {"screen",
     [](PortalScreenGrabber &g, auto done) { g.grabScreenUnderPointer(std::move(done)); }},
    {"rectangle",
     [](PortalScreenGrabber &g, auto done) { g.grabRect(QRect(0, 0, 20, 10), std::move(done)); }},
};

} // namespace

TEST(PortalScreenGrabber, WithoutASessionBusEveryGrabFailsWithTheReason) {
  const QDBusConnection noBus = QDBusConnection::connectToBus(
      QStringLiteral("unix:path=/nonexistent/korvel-no-bus"), QStringLiteral("korvel-no-bus"));
  ASSERT_FALSE(noBus.isConnected());
  PortalScreenGrabber grabber(noBus);
  EXPECT_FALSE(grabber.canRecordScreen());
  for (const Grab &grab : kGrabs) {
    SCOPED_TRACE(grab.name);
    std::optional<GrabResult> result;
    grab.start(grabber, [&](const GrabResult &r) { result = r; });
    ASSERT_TRUE(result.has_value()) << "answered at once";
    EXPECT_TRUE(result->isFailed());
    EXPECT_TRUE(result->reason().contains("session bus")) << result->reason().toStdString();
    EXPECT_FALSE(grabber.isBusy());
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("korvel-no-bus"));
}

// A private session bus on which no portal runs.
TEST(PortalScreenGrabber, ABusWithoutThePortalFailsAndASecondRequestMeanwhileFailsAtOnce) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  ASSERT_TRUE(bus.isConnected()) << "the test runs in its own session bus";
  PortalScreenGrabber grabber(bus);
  if (grabber.canRecordScreen())
    GTEST_SKIP() << "a screenshot portal can be started on this bus";
  for (const Grab &grab : kGrabs) {
    SCOPED_TRACE(grab.name);
    std::optional<GrabResult> first, second;
    grab.start(grabber, [&](const GrabResult &r) { first = r; });
    EXPECT_TRUE(grabber.isBusy());
    grab.start(grabber, [&](const GrabResult &r) { second = r; });
    ASSERT_TRUE(second.has_value()) << "the second request is answered at once";
    EXPECT_TRUE(second->isFailed());
    EXPECT_TRUE(second->reason().contains("still waiting")) << second->reason().toStdString();

    ASSERT_TRUE(testing_support::waitUntil([&] { return first.has_value(); }, 10000));
    EXPECT_TRUE(first->isFailed()) << "no portal is not a cancel";
    EXPECT_TRUE(first->reason().startsWith("The desktop's screenshot service refused the request"))
        << first->reason().toStdString();
    EXPECT_FALSE(grabber.isBusy());
  }
}
