#include "platform/Reachability.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

namespace platform {

namespace {

Reachability::Status fromQt(QNetworkInformation::Reachability r) {
  switch (r) {
  case QNetworkInformation::Reachability::Online:
    return Reachability::Status::Reachable;
  case QNetworkInformation::Reachability::Disconnected:
    return Reachability::Status::NotReachable;
  case QNetworkInformation::Reachability::Local:
  case QNetworkInformation::Reachability::Site:
    return Reachability::Status::LocalOnly;
  case QNetworkInformation::Reachability::Unknown:
    break;
  }
  return Reachability::Status::Unknown;
}

} // namespace

Reachability::Reachability(QObject *parent) : QObject(parent) {
  pollTimer_.setInterval(5000);
  connect(&pollTimer_, &QTimer::timeout, this, &Reachability::poll);
}

void Reachability::startNotifier() {
  if (started_)
    return;
  started_ = true;
  if (QNetworkInformation::load(QNetworkInformation::Feature::Reachability)) {
    if (auto *info = QNetworkInformation::instance()) {
      backend_ = true;
      connect(info, &QNetworkInformation::reachabilityChanged, this,
              [this](QNetworkInformation::Reachability r) { update(fromQt(r)); });
      update(fromQt(info->reachability()));
      if (status_ != Status::Unknown)
        return;
      backend_ = false; // a backend that cannot tell: fall back to polling
    }
  }
  poll();
  pollTimer_.start();
}

void Reachability::poll() {
  bool up = false;
  const auto interfaces = QNetworkInterface::allInterfaces();
  for (const QNetworkInterface &iface : interfaces) {
    const auto flags = iface.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
        (flags & QNetworkInterface::IsLoopBack))
      continue;
    for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
      const QHostAddress a = entry.ip();
      if (!a.isLoopback() && !a.isLinkLocal())
        up = true;
    }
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
