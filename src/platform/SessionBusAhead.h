#pragma once

#include <thread>

namespace platform {

// Connects to the desktop's session bus on a thread of its own while the
// launch goes on. The tray icon asks the bus for a status-notifier host
// before it is shown, and connecting can take a while (when the bus has to
// be started first, tens of milliseconds) that the launch otherwise spends
// waiting; the first caller on the main thread then finds the connection
// made, or waits only for what is left of it. Start it once the
// application object exists.
class SessionBusAhead {
public:
  SessionBusAhead();
  ~SessionBusAhead();
  SessionBusAhead(const SessionBusAhead &) = delete;
  SessionBusAhead &operator=(const SessionBusAhead &) = delete;

  // Waits until the connection has been made (or has failed).
  void wait();

private:
  std::thread thread_;
};

} // namespace platform
