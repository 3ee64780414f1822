/*
 * Takes screenshots by asking the desktop portal over D-Bus and turning its answer into a
 * GrabResult. The public grabs go through request(), which keeps the completion in done_ and
 * allows one open request at a time, marked by pending_. A refused call ends the request in the
 * reply handler, while a picture or a cancel comes later as a Response signal to onResponse().
 * Both ways lead to finish(), which drops the subscription and the pending state before it runs
 * the completion.
 */
#include "platform/grab/PortalScreenGrabber.h"

#include "platform/Dispatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QUrl>

#include <cmath>

namespace platform {

namespace {
const char *kService = "org.freedesktop.portal.Desktop";
const char *kPath = "/org/freedesktop/portal/desktop";
const char *kScreenshot = "org.freedesktop.portal.Screenshot";
const char *kRequest = "org.freedesktop.portal.Request";

// The smallest rectangle around all screens, in points. Its top-left can be negative when a screen
// lies left of or above the primary one. With no screens it stays null with width 0, which
// grabRect() checks before dividing.
QRect virtualGeometry() {
  QRect all;
  for (QScreen *s : QGuiApplication::screens())
    all |= s->geometry();
  return all;
}
} // namespace

PortalScreenGrabber::PortalScreenGrabber(const QDBusConnection &bus) : bus_(bus) {}

PortalScreenGrabber::~PortalScreenGrabber() {
  disconnectRequest();
}

bool PortalScreenGrabber::canRecordScreen() const {
  if (!bus_.isConnected() || !bus_.interface())
    return false;
  if (bus_.interface()->isServiceRegistered(QString::fromLatin1(kService)).value())
    return true;
  // The portal need not be running yet: a service the bus can start on demand counts as well,
  // since a method call starts it.
  return bus_.interface()->activatableServiceNames().value().contains(
      QString::fromLatin1(kService));
}

void PortalScreenGrabber::request(bool interactive, Completion done) {
  // The new caller is told at once and done_ is left alone, so the request already open still
  // reports to its own caller.
  if (pending_) {
    done(GrabResult::failed(
        tr("A screenshot request is still waiting for an answer from the desktop.")));
    return;
  }
  if (!bus_.isConnected()) {
    const QString why = bus_.lastError().message();
    done(GrabResult::failed(
        why.isEmpty() ? tr("The desktop's screenshot service cannot be reached: there is no "
                           "session bus.")
                      : tr("The desktop's screenshot service cannot be reached: there is no "
                           "session bus (%1).")
                            .arg(why)));
    return;
  }
  pending_ = true;
  done_ = std::move(done);

  // Subscribe to the answer before asking, at the path the portal will use.
  const QString token = QStringLiteral("korvel%1").arg(++counter_);
  // The path holds the bus name without its colon and with underscores for dots: ":1.42" gives
  // "1_42". The counter makes the token, and so the path, differ from one request to the next,
  // which keeps a late answer to an earlier request away from the new subscription.
  QString sender = bus_.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  requestPath_ = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
  bus_.connect(QString::fromLatin1(kService), requestPath_, QString::fromLatin1(kRequest),
               QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));

  QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kScreenshot),
      QStringLiteral("Screenshot"));
  QVariantMap options{{QStringLiteral("handle_token"), token},
                      {QStringLiteral("modal"), true},
                      {QStringLiteral("interactive"), interactive}};
  call << QString() << options;
  auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
    w->deleteLater();
    // A good reply only names the request object. pending_ stays set then, because the picture
    // itself comes with the Response signal.
    QDBusPendingReply<QDBusObjectPath> reply = *w;
    if (reply.isError()) {
      finish(GrabResult::failed(tr("The desktop's screenshot service refused the request: %1")
                                    .arg(reply.error().message())));
      return;
    }
    const QString path = reply.value().path();
    if (path != requestPath_) { // an older portal that ignores handle_token
      bus_.disconnect(QString::fromLatin1(kService), requestPath_, QString::fromLatin1(kRequest),
                      QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
      requestPath_ = path;
      bus_.connect(QString::fromLatin1(kService), requestPath_, QString::fromLatin1(kRequest),
                   QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    }
  });
}

// Undoes the subscription at requestPath_, so that field must name the path last subscribed to.
// The arguments have to match those given to connect(), or the bus keeps the slot attached. An
// empty path means no subscription, so a second call does nothing.
void PortalScreenGrabber::disconnectRequest() {
  if (requestPath_.isEmpty())
    return;
  bus_.disconnect(QString::fromLatin1(kService), requestPath_, QString::fromLatin1(kRequest),
                  QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
  requestPath_.clear();
}

void PortalScreenGrabber::finish(const GrabResult &result) {
  if (!pending_)
    return;
  disconnectRequest();
  // The state is cleared and the completion moved out before it runs, so a completion that starts
  // another grab finds isBusy() false and its new done_ is not overwritten here.
  pending_ = false;
  auto done = std::move(done_);
  done_ = nullptr;
  if (done)
    done(result);
}

void PortalScreenGrabber::onResponse(uint response, const QVariantMap &results) {
  if (!pending_)
    return;
  // 0 success, 1 cancelled by the user, 2 ended another way (refused by the
  // desktop or its policy, or failed).
  if (response == 1) {
    finish(GrabResult::cancelled());
    return;
  }
  if (response != 0) {
    finish(GrabResult::failed(tr("The desktop did not allow the screenshot.")));
    return;
  }
  // An answer with no uri entry gives an empty string, which is no local file and so ends in the
  // failure below.
  const QUrl uri(results.value(QStringLiteral("uri")).toString());
  if (!uri.isLocalFile()) {
    finish(GrabResult::failed(tr("The desktop's screenshot service answered without a picture.")));
    return;
  }
  QImageReader reader(uri.toLocalFile());
  const QImage image = reader.read();
  if (image.isNull()) {
    finish(GrabResult::failed(
        tr("The screenshot the desktop made could not be read: %1").arg(reader.errorString())));
    return;
  }
  finish(GrabResult::captured(image));
}

void PortalScreenGrabber::selectRegion(Completion done) {
  request(true, std::move(done));
}

void PortalScreenGrabber::grabScreenUnderPointer(Completion done) {
  // The compositor does not tell clients where the pointer is; the portal
  // answers with the whole desktop.
  request(false, std::move(done));
}

// Asks for the whole desktop and cuts the rectangle out of the answer; a cancel or a failure is
// passed on unchanged.
void PortalScreenGrabber::grabRect(const QRect &rect, Completion done) {
  request(false, [rect, done = std::move(done)](const GrabResult &result) {
    if (!result.isCaptured()) {
      done(result);
      return;
    }
    const QImage &desktop = result.image();
    const QRect all = virtualGeometry();
    // Pixels per point, measured across the desktop's width: a picture 3840 pixels wide for 1920
    // points gives 2.0, so a local rectangle at (100, 50) of 300 x 200 points becomes (200, 100)
    // of 600 x 400 pixels.
    const qreal scale = all.width() > 0 ? qreal(desktop.width()) / all.width() : 1.0;
    // Picture pixels count from 0, global points from the desktop's top-left corner: with that
    // corner at x = -1920, a rectangle at x = -1820 gets local x = 100.
    const QRect local = rect.translated(-all.topLeft());
    const QRect px(int(std::lround(local.x() * scale)), int(std::lround(local.y() * scale)),
                   int(std::lround(local.width() * scale)),
                   int(std::lround(local.height() * scale)));
    QImage part = desktop.copy(px.intersected(desktop.rect()));
    part.setDevicePixelRatio(scale);
    done(GrabResult::captured(part));
  });
}

} // namespace platform
