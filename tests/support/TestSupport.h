#pragma once

#include <QImage>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <QtGlobal>

#include <functional>
#include <optional>

namespace testing_support {

// The private HOME this test process runs in.
QString testHome();

// Spins the event loop until pred() holds or timeoutMs passes. The bound is
// generous: a loaded machine may take many times the usual time, and a
// condition that holds ends the wait at once.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 20000);

// Path of a file under the source tree's tests/ folder.
QString sourcePath(const QString &relative);

// Runs a program to its end (at most 15 s); its exit code, -1 when it
// crashed or did not end. `out` gets its standard output.
int runProgram(const QString &program, const QStringList &args, QString *out = nullptr);
// xdotool with the event loop running meanwhile (a program's clocks and
// windows go on while a busy machine starts the tool, as they would for a
// user); its exit code, -1 when it did not end normally.
int xdotool(const QStringList &args);

// On the X display, with xdotool: the first visible window whose title
// matches the pattern (an extended regular expression), waiting up to
// `seconds`; empty when none shows.
QString findXWindow(const QString &titlePattern, int seconds);
// That window's place and size on the screen.
QRect xWindowGeometry(const QString &window);
// Moves the X pointer (xdotool) and waits until the server has it there;
// false when it did not get there. (xdotool's own --sync waits 15 s when
// the pointer is there already.)
bool movePointer(const QPoint &to);

// The commonest colour of an area of a picture (alpha ignored): what the
// things drawn there stand on. Black for an empty area.
QRgb commonestColour(const QImage &image, const QRect &area);

// A dark palette for screenshots of windows in the dark appearance.
QPalette darkPalette();

// Sets an environment variable for a scope; what it was (or its absence)
// comes back however the scope ends.
class ScopedEnv {
public:
  ScopedEnv(const char *name, const QByteArray &value) : name_(name) {
    if (qEnvironmentVariableIsSet(name))
      before_ = qgetenv(name);
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (before_)
      qputenv(name_, *before_);
    else
      qunsetenv(name_);
  }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;
  void set(const QByteArray &value) { qputenv(name_, value); }

private:
  const char *name_;
  std::optional<QByteArray> before_;
};

} // namespace testing_support
