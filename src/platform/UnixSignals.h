#pragma once

namespace platform {

// Makes SIGTERM, SIGINT and SIGHUP quit the Qt event loop cleanly (exit code
// 0) instead of killing the process: the handler only writes to a pipe that
// a socket notifier reads on the main thread.
void installQuitOnSignals();

} // namespace platform
