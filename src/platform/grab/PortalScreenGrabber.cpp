#include "platform/grab/PortalScreenGrabber.h"

#include "platform/Dispatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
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

QRect virtualGeometry() {
  QRect all;
  for (QScreen *s : QGuiApplication::screens())
    all |= s->geometry();
  return all;
}
} // namespace

PortalScreenGrabber::PortalScreenGrabber() = default;

PortalScreenGrabber::~PortalScreenGrabber() {
  disconnectRequest();
}

bool PortalScreenGrabber::canRecordScreen() const {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface())
    return false;
  if (bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value())
    return true;
  return bus.interface()->activatableServiceNames().value().contains(QString::fromLatin1(kService));
}

void PortalScreenGrabber::request(bool interactive, std::function<void(const QImage &)> done) {
  if (pending_) {
    done(QImage());
    return;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    done(QImage());
    return;
  }
  pending_ = true;
  done_ = std::move(done);

  // Subscribe to the answer before asking, at the path the portal will use.
  const QString token = QStringLiteral("korvel%1").arg(++counter_);
  QString sender = bus.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  requestPath_ = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
  bus.connect(QString::fromLatin1(kService), requestPath_, QString::fromLatin1(kRequest),
              QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));

  QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kScreenshot),
      QStringLiteral("Screenshot"));
  QVariantMap options{{QStringLiteral("handle_token"), token},
                      {QStringLiteral("modal"), true},
                      {QStringLiteral("interactive"), interactive}};
  call << QString() << options;
  auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
    w->deleteLater();
    QDBusPendingReply<QDBusObjectPath> reply = *w;
    if (reply.isError()) {
      onResponse(2, {});
      return;
    }
    const QString path = reply.value().path();
    if (path != requestPath_) { // an older portal that ignores handle_token
      QDBusConnection bus = QDBusConnection::sessionBus();
      bus.disconnect(QString::fromLatin1(kService), requestPath_, QString::fromLatin1(kRequest),
                     QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
      requestPath_ = path;
      bus.connect(QString::fromLatin1(kService), requestPath_, QString::fromLatin1(kRequest),
                  QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    }
  });
}

void PortalScreenGrabber::disconnectRequest() {
  if (requestPath_.isEmpty())
    return;
  QDBusConnection::sessionBus().disconnect(
      QString::fromLatin1(kService), requestPath_, QString::fromLatin1(kRequest),
      QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
  requestPath_.clear();
}

void PortalScreenGrabber::onResponse(uint response, const QVariantMap &results) {
  if (!pending_)
    return;
  disconnectRequest();
  pending_ = false;
  QImage image;
  if (response == 0) { // 0 success, 1 cancelled, 2 failed
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (uri.isLocalFile()) {
      QImageReader reader(uri.toLocalFile());
      image = reader.read();
    }
  }
  auto done = std::move(done_);
  done_ = nullptr;
  if (done)
    done(image);
}

void PortalScreenGrabber::selectRegion(Completion done) {
  request(true, std::move(done));
}

void PortalScreenGrabber::grabScreenUnderPointer(Completion done) {
  // The compositor does not tell clients where the pointer is; the portal
  // answers with the whole desktop.
  request(false, std::move(done));
}

void PortalScreenGrabber::grabRect(const QRect &rect, Completion done) {
  request(false, [rect, done = std::move(done)](const QImage &desktop) {
    if (desktop.isNull()) {
      done(QImage());
      return;
    }
    const QRect all = virtualGeometry();
    const qreal scale = all.width() > 0 ? qreal(desktop.width()) / all.width() : 1.0;
    const QRect local = rect.translated(-all.topLeft());
    const QRect px(int(std::lround(local.x() * scale)), int(std::lround(local.y() * scale)),
                   int(std::lround(local.width() * scale)),
                   int(std::lround(local.height() * scale)));
    QImage part = desktop.copy(px.intersected(desktop.rect()));
    part.setDevicePixelRatio(scale);
    done(part);
  });
}

} // namespace platform
