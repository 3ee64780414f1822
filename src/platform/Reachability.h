#pragma once

#include <QObject>
#include <QTimer>

struct sockaddr;

namespace platform {

// Internet reachability. Asks NetworkManager over the system bus where it
// runs (and follows its state changes); otherwise polls the network
// interfaces for one that is up and carries a routable address. (Qt's
// network information backends are not used: loading them loads every one
// of them, GIO and GObject with the GLib one, whatever the system has.)
class Reachability : public QObject {
  Q_OBJECT
public:
  enum class Status { Unknown, NotReachable, Reachable, LocalOnly };

  explicit Reachability(QObject *parent = nullptr);

  void startNotifier();
  Status currentStatus() const { return status_; }
  bool usesSystemBackend() const { return backend_; }

  // What NetworkManager's global state (NMState) says about reachability.
  static Status fromNetworkManagerState(uint state);
  // Whether an interface's address could reach beyond this machine and its
  // link: an IPv4 or IPv6 address that is neither loopback nor link-local.
  static bool isRoutableAddress(const sockaddr *address);

signals:
  void reachabilityChanged(platform::Reachability::Status status);

private Q_SLOTS:
  void networkManagerStateChanged(uint state);

private:
  bool watchNetworkManager();
  void update(Status s);
  void poll();

  Status status_ = Status::Unknown;
  bool backend_ = false;
  bool started_ = false;
  QTimer pollTimer_;
};

} // namespace platform
