#pragma once

#include <QObject>
#include <QTimer>

namespace platform {

// Internet reachability. Uses Qt's network information backend where the
// system has one (NetworkManager and the like); otherwise polls the network
// interfaces for one that is up and carries a routable address.
class Reachability : public QObject {
  Q_OBJECT
public:
  enum class Status { Unknown, NotReachable, Reachable, LocalOnly };

  explicit Reachability(QObject *parent = nullptr);

  void startNotifier();
  Status currentStatus() const { return status_; }
  bool usesSystemBackend() const { return backend_; }

signals:
  void reachabilityChanged(platform::Reachability::Status status);

private:
  void update(Status s);
  void poll();

  Status status_ = Status::Unknown;
  bool backend_ = false;
  bool started_ = false;
  QTimer pollTimer_;
};

} // namespace platform
