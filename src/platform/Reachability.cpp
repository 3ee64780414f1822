#include "platform/Reachability.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace platform {

namespace {
const QString kNmService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kNmPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kNmInterface = QStringLiteral("org.freedesktop.NetworkManager");
constexpr int kStateTimeoutMs = 1000; // the launch does not wait longer for the answer
} // namespace

Reachability::Status Reachability::fromNetworkManagerState(uint state) {
  switch (state) {
  case 20: // NM_STATE_DISCONNECTED
  case 30: // NM_STATE_DISCONNECTING
    return Status::NotReachable;
  case 50: // NM_STATE_CONNECTED_LOCAL
  case 60: // NM_STATE_CONNECTED_SITE
    return Status::LocalOnly;
  case 70: // NM_STATE_CONNECTED_GLOBAL
    return Status::Reachable;
  default: // unknown, asleep, connecting
    return Status::Unknown;
  }
}

Reachability::Reachability(QObject *parent) : QObject(parent) {
  pollTimer_.setInterval(5000);
  connect(&pollTimer_, &QTimer::timeout, this, &Reachability::poll);
}

void Reachability::startNotifier() {
  if (started_)
    return;
  started_ = true;
  if (watchNetworkManager()) {
    backend_ = true;
    if (status_ != Status::Unknown)
      return;
    backend_ = false; // a state that cannot tell: fall back to polling
  }
  poll();
  pollTimer_.start();
}

bool Reachability::watchNetworkManager() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected())
    return false;
  // Subscribed before the state is read, so a change in between is not
  // missed. NetworkManager is not started for us: without it the call
  // fails at once and the interfaces are polled.
  if (!bus.connect(kNmService, kNmPath, kNmInterface, QStringLiteral("StateChanged"), this,
                   SLOT(networkManagerStateChanged(uint))))
    return false;
  QDBusMessage get = QDBusMessage::createMethodCall(
      kNmService, kNmPath, QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("Get"));
  get.setAutoStartService(false);
  get << kNmInterface << QStringLiteral("State");
  const QDBusMessage reply = bus.call(get, QDBus::Block, kStateTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    bus.disconnect(kNmService, kNmPath, kNmInterface, QStringLiteral("StateChanged"), this,
                   SLOT(networkManagerStateChanged(uint)));
    return false;
  }
  const QVariant state = qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
  update(fromNetworkManagerState(state.toUInt()));
  return true;
}

void Reachability::networkManagerStateChanged(uint state) {
  const Status s = fromNetworkManagerState(state);
  if (!backend_) {
    // Polling because the state could not tell: it tells now.
    if (s == Status::Unknown)
      return;
    backend_ = true;
    pollTimer_.stop();
  }
  update(s);
}

bool Reachability::isRoutableAddress(const sockaddr *address) {
  if (!address)
    return false;
  if (address->sa_family == AF_INET) {
    const uint32_t a = ntohl(reinterpret_cast<const sockaddr_in *>(address)->sin_addr.s_addr);
    const bool loopback = (a >> 24) == 127;     // 127.0.0.0/8
    const bool linkLocal = (a >> 16) == 0xa9fe; // 169.254.0.0/16
    return a != 0 && !loopback && !linkLocal;
  }
  if (address->sa_family == AF_INET6) {
    const in6_addr &a = reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr;
    return !IN6_IS_ADDR_UNSPECIFIED(&a) && !IN6_IS_ADDR_LOOPBACK(&a) && !IN6_IS_ADDR_LINKLOCAL(&a);
  }
  return false; // link-layer entries carry no address to reach anything by
}

void Reachability::poll() {
  bool up = false;
  ifaddrs *list = nullptr;
  if (::getifaddrs(&list) == 0) {
    for (const ifaddrs *i = list; i && !up; i = i->ifa_next) {
      const unsigned flags = i->ifa_flags;
      if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK))
        up = isRoutableAddress(i->ifa_addr);
    }
    ::freeifaddrs(list);
  }
  update(up ? Status::Reachable : Status::NotReachable);
}

void Reachability::update(Status s) {
  if (s == status_)
    return;
  status_ = s;
  emit reachabilityChanged(s);
}

} // namespace platform
