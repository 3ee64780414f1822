#pragma once

#include <functional>

namespace platform {

// SIGTERM, SIGINT and SIGHUP end the program through `quit` (run on the
// main thread, as the tray's Exit would after its question) instead of
// killing it. The handler only writes to a pipe; a watcher thread hands the
// request to the main thread and holds the deadline: when the process is
// still there `deadlineMs` after the signal (the main thread is stuck), it
// ends at once with exit code 0. Install once, after the application
// object exists; later calls do nothing.
void installQuitOnSignals(std::function<void()> quit, int deadlineMs = 2000);

} // namespace platform
