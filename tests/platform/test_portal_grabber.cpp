// The desktop portal's grabber tells a failure from the user's cancel: with
// no session bus, or with no portal answering on it, every grab fails with
// a reason, a second request while one is open fails at once, and each
// answer of a portal stand-in ends the grab its own way.

#include "platform/grab/PortalScreenGrabber.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <iterator>
#include <optional>

using platform::GrabResult;
using platform::PortalScreenGrabber;

namespace {

// The three grabs, each asked once of the grabber.
struct Grab {
  const char *name;
  // Takes the completion by value, so each entry below can move it on into the grabber.
  std::function<void(PortalScreenGrabber &, platform::ScreenGrabber::Completion)> start;
};

const Grab kGrabs[] = {
    {"region", [](PortalScreenGrabber &g, auto done) { g.selectRegion(std::move(done)); }},
    {"screen",
     [](PortalScreenGrabber &g, auto done) { g.grabScreenUnderPointer(std::move(done)); }},
    {"rectangle",
     [](PortalScreenGrabber &g, auto done) { g.grabRect(QRect(0, 0, 20, 10), std::move(done)); }},
};

// The desktop portal's Screenshot call, played on a connection of its own:
// answers with the request's path, then sends the response it was given on
// that path, as the portal does once the user has chosen.
class PortalStandin : public QDBusVirtualObject {
public:
  // Set together with results before a grab starts. Both are copied into the signal while the call
  // is handled, so a later change does not touch an answer already on its way.
  uint response = 0;
  QVariantMap results;
  int calls = 0;

  QString introspect(const QString &) const override { return {}; }
  bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
    // Returning false tells QtDBus that the message was not handled, and the count stays at
    // Screenshot calls alone.
    if (message.member() != QLatin1String("Screenshot"))
      return false;
    ++calls;
    // The options are the second argument. value(1) gives an invalid variant when it is missing,
    // and the cast then gives an empty map.
    const auto options = qdbus_cast<QVariantMap>(message.arguments().value(1));
    // The request path is built from the caller's unique bus name: ":1.42" loses its colon and
    // becomes "1_42", so with the token "t" the path ends in "request/1_42/t". The grabber can
    // work out the same path from its own name and token.
    QString sender = message.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, options.value("handle_token").toString());
    // The reply is sent before the signal is even built, so the caller learns the path first.
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
    QDBusMessage answer =
        QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
    answer << response << results;
    // The lambda outlives this call, so it holds copies of the connection handle and the message,
    // not the references passed in.
    QDBusConnection out = connection;
    QTimer::singleShot(50, [out, answer]() mutable { out.send(answer); });
    return true;
  }
};

} // namespace

TEST(PortalScreenGrabber, WithoutASessionBusEveryGrabFailsWithTheReason) {
  // The socket path does not exist, so this gives a connection object that is not connected,
  // without touching the session bus the other tests use.
  const QDBusConnection noBus = QDBusConnection::connectToBus(
      QStringLiteral("unix:path=/nonexistent/korvel-no-bus"), QStringLiteral("korvel-no-bus"));
  ASSERT_FALSE(noBus.isConnected());
  PortalScreenGrabber grabber(noBus);
  EXPECT_FALSE(grabber.canRecordScreen());
  for (const Grab &grab : kGrabs) {
    SCOPED_TRACE(grab.name);
    // Empty means not answered yet. No events are processed between start and the check, so a
    // value there proves that the completion ran inside the call.
    std::optional<GrabResult> result;
    grab.start(grabber, [&](const GrabResult &r) { result = r; });
    ASSERT_TRUE(result.has_value()) << "answered at once";
    EXPECT_TRUE(result->isFailed());
    EXPECT_TRUE(result->reason().contains("session bus")) << result->reason().toStdString();
    // The same grabber serves all three grabs; if it stayed busy, the next one would fail for that
    // reason instead of the missing bus.
    EXPECT_FALSE(grabber.isBusy());
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("korvel-no-bus"));
}

// A private session bus on which no portal runs.
TEST(PortalScreenGrabber, ABusWithoutThePortalFailsAndASecondRequestMeanwhileFailsAtOnce) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  ASSERT_TRUE(bus.isConnected()) << "the test runs in its own session bus";
  PortalScreenGrabber grabber(bus);
  // With a portal available, the requests below could really succeed or ask the user, and the
  // expected refusal would not come.
  if (grabber.canRecordScreen()) {
    GTEST_SKIP() << "a screenshot portal can be started on this bus";
  }
  for (const Grab &grab : kGrabs) {
    SCOPED_TRACE(grab.name);
    std::optional<GrabResult> first, second;
    grab.start(grabber, [&](const GrabResult &r) { first = r; });
    EXPECT_TRUE(grabber.isBusy());
    // Started before any events are processed, so the first request is certain to be still open.
    grab.start(grabber, [&](const GrabResult &r) { second = r; });
    ASSERT_TRUE(second.has_value()) << "the second request is answered at once";
    EXPECT_TRUE(second->isFailed());
    EXPECT_TRUE(second->reason().contains("still waiting")) << second->reason().toStdString();

    // The completion writes to first by reference, so it has to run before this pass of the loop
    // ends.
    ASSERT_TRUE(testing_support::waitUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(first->isFailed()) << "no portal is not a cancel";
    EXPECT_TRUE(first->reason().startsWith("The desktop's screenshot service refused the request"))
        << first->reason().toStdString();
    EXPECT_FALSE(grabber.isBusy());
  }
}

TEST(PortalScreenGrabber, EachPortalAnswerEndsTheGrabItsOwnWay) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  ASSERT_TRUE(bus.isConnected()) << "the test runs in its own session bus";
  if (PortalScreenGrabber(bus).canRecordScreen()) {
    GTEST_SKIP() << "a real screenshot portal can be started on this bus";
  }
  const QString name = QStringLiteral("korvel-portal-standin");
  QDBusConnection portalSide = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
  PortalStandin portal;
  // The object comes before the service name, so whoever finds the name also finds something to
  // call.
  ASSERT_TRUE(portalSide.registerVirtualObject("/org/freedesktop/portal/desktop", &portal));
  ASSERT_TRUE(portalSide.registerService("org.freedesktop.portal.Desktop"));

  QTemporaryDir dir;
  const QString png = dir.filePath("shot.png");
  QImage shot(32, 24, QImage::Format_RGB32);
  shot.fill(Qt::darkCyan);
  ASSERT_TRUE(shot.save(png));
  const QString notAPicture = dir.filePath("shot2.png");
  // The file exists and can be opened, so the failure comes from its contents and not from a
  // missing file.
  QFile bad(notAPicture);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture");
  bad.close();
  const auto uri = [](const QString &path) {
    // The picture travels as a file URL in string form under "uri"; the file itself stays on disk.
    return QVariantMap{{"uri", QUrl::fromLocalFile(path).toString()}};
  };

  // Response 0 is not enough for a capture: it also needs a URL, and that URL must lead to a
  // readable picture. Response 1 is the one outcome besides a capture that carries no reason.
  const struct {
    const char *name;
    uint response;
    QVariantMap results;
    GrabResult::Outcome outcome;
    const char *reason; // how the reason starts (empty: no reason)
  } cases[] = {
      {"a picture", 0, uri(png), GrabResult::Outcome::Captured, ""},
      {"the user cancelled", 1, {}, GrabResult::Outcome::Cancelled, ""},
      {"the desktop refused",
       2,
       {},
       GrabResult::Outcome::Failed,
       "The desktop did not allow the screenshot."},
      {"success without a picture",
       0,
       {},
       GrabResult::Outcome::Failed,
       "The desktop's screenshot service answered without a picture."},
      {"an unreadable picture", 0, uri(notAPicture), GrabResult::Outcome::Failed,
       "The screenshot the desktop made could not be read"},
  };
  PortalScreenGrabber grabber(bus);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    portal.response = c.response;
    portal.results = c.results;
    std::optional<GrabResult> result;
    grabber.selectRegion([&](const GrabResult &r) { result = r; });
    ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->outcome(), c.outcome) << result->reason().toStdString();
    // Looks at the first character, so "" selects the branch that expects no reason.
    if (*c.reason)
      EXPECT_TRUE(result->reason().startsWith(c.reason)) << result->reason().toStdString();
    else
      EXPECT_TRUE(result->reason().isEmpty()) << result->reason().toStdString();
    if (c.outcome == GrabResult::Outcome::Captured) {
      // PNG loses no pixels, but a loaded image may have another pixel format, so it is converted
      // before the comparison.
      EXPECT_EQ(result->image().convertToFormat(QImage::Format_RGB32), shot);
    }
    EXPECT_FALSE(grabber.isBusy());
  }
  // Five cases must give exactly five calls: a grab neither repeats its request nor skips it.
  EXPECT_EQ(portal.calls, int(std::size(cases)));
  portalSide.unregisterService("org.freedesktop.portal.Desktop");
  portalSide.unregisterObject("/org/freedesktop/portal/desktop");
  QDBusConnection::disconnectFromBus(name);
}
