#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// SIGTERM, SIGINT and SIGHUP end the program through `quit` (run on the
// main thread, as the tray's Exit would after its question) instead of
// killing it. The handler only writes to a pipe; a watcher thread hands the
// request to the main thread and holds the deadline: when the process is
// still there `deadlineMs` after the signal (the main thread is stuck), it
// ends at once. While a QuitHold is held (a capture being written to the
// history folder) the deadline waits for it, up to `holdBoundMs` after the
// signal, and the rest of the quit then gets `deadlineMs` again. Ended by the
// deadline with a hold still held, or before the quit kept the unsaved work
// (quitKeptEverything), the process says so on standard error (the console
// log) and exits with code 1; otherwise with code 0. Install once, after the
// application object exists; later calls do nothing.
void installQuitOnSignals(std::function<void()> quit, int deadlineMs = 2000,
                          int holdBoundMs = 20000);

// Work the quit lets finish, or keeps before it ends: the deadline after a
// signal waits while one is held (see installQuitOnSignals), so a main
// thread that is busy, not stuck, still reaches the quit that keeps it.
// `what` says what would be lost.
class QuitHold {
public:
  explicit QuitHold(const QString &what);
  ~QuitHold();
  QuitHold(const QuitHold &) = delete;
  QuitHold &operator=(const QuitHold &) = delete;

private:
  int id_;
};

// What the holds held now would lose, one line each.
QStringList heldQuitWork();

// The quit has kept what was unsaved: a deadline from here on loses nothing.
void quitKeptEverything();

} // namespace platform
