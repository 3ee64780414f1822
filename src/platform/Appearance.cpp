#include "platform/Appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace platform {

namespace {
const char *const kPortalService = "org.freedesktop.portal.Desktop";
const char *const kPortalPath = "/org/freedesktop/portal/desktop";
const char *const kSettingsInterface = "org.freedesktop.portal.Settings";
const char *const kNamespace = "org.freedesktop.appearance";
const char *const kKey = "color-scheme";
constexpr int kPortalTimeoutMs = 500;

// Unwraps nested variants (Read answers a variant inside a variant).
QVariant unwrap(QVariant v) {
  while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
    v = v.value<QDBusVariant>().variant();
  return v;
}

// 1 prefer dark, 2 prefer light, anything else no preference.
std::optional<bool> schemeToDark(const QVariant &value) {
  bool ok = false;
  const uint scheme = unwrap(value).toUInt(&ok);
  if (!ok)
    return std::nullopt;
  if (scheme == 1)
    return true;
  if (scheme == 2)
    return false;
  return std::nullopt;
}
} // namespace

Appearance &Appearance::instance() {
  static Appearance *appearance = new Appearance; // lives as long as the process
  return *appearance;
}

Appearance::Appearance() {
  paletteDark_ = paletteIsDark(QGuiApplication::palette());
  if (qApp)
    qApp->installEventFilter(this);
  effective_ = isDark();
  // The portal is asked once the event loop runs, and its answer comes back
  // as changed(): neither connecting to the session bus nor a slow portal
  // holds up the launch.
  if (qEnvironmentVariableIsEmpty("KORVEL_NO_PORTAL"))
    QMetaObject::invokeMethod(
        this, [this] { readPortal(); }, Qt::QueuedConnection);
}

bool Appearance::paletteIsDark(const QPalette &palette) {
  return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

bool Appearance::isDark() const {
  if (override_)
    return *override_;
  if (portal_)
    return *portal_;
  return paletteDark_;
}

void Appearance::setOverride(std::optional<bool> dark) {
  override_ = dark;
  reevaluate();
}

void Appearance::readPortal() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return;
  bus.connect(kPortalService, kPortalPath, kSettingsInterface, "SettingChanged", this,
              SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
  askPortal(bus, true);
}

// ReadOne (portal version 2) answers the value itself; older portals only
// have Read, which wraps it in one more variant.
void Appearance::askPortal(QDBusConnection bus, bool readOne) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, kSettingsInterface, readOne ? "ReadOne" : "Read");
  call << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
  auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kPortalTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, bus, readOne] {
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      if (!portalChangeHeard_) // a change signalled meanwhile is newer
        portal_ = schemeToDark(reply.arguments().constFirst());
      reevaluate();
    } else if (readOne &&
               reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
      askPortal(bus, false);
    } // else no portal at all: do not ask again
  });
}

void Appearance::onPortalSettingChanged(const QString &nameSpace, const QString &key,
                                        const QDBusVariant &value) {
  if (nameSpace != QLatin1String(kNamespace) || key != QLatin1String(kKey))
    return;
  portalChangeHeard_ = true;
  portal_ = schemeToDark(value.variant());
  reevaluate();
}

bool Appearance::eventFilter(QObject *watched, QEvent *event) {
  if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
    paletteDark_ = paletteIsDark(QGuiApplication::palette());
    reevaluate();
  }
  return QObject::eventFilter(watched, event);
}

void Appearance::reevaluate() {
  const bool now = isDark();
  if (now == effective_)
    return;
  effective_ = now;
  Q_EMIT changed(now);
}

} // namespace platform
