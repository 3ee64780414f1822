/*
 * Opens Qt's shared session-bus connection on a worker thread.
 */
#include "platform/SessionBusAhead.h"

#include <QDBusConnection>

namespace platform {

SessionBusAhead::SessionBusAhead() : thread_([] { QDBusConnection::sessionBus(); }) {}

SessionBusAhead::~SessionBusAhead() {
  wait();
}

void SessionBusAhead::wait() {
  // No longer joinable after the first join, so repeated calls return at once.
  if (thread_.joinable())
    thread_.join();
}

} // namespace platform
