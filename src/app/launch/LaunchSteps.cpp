/*
 * Keeps a table of start-up functions by name and runs them on request. A step has to be
 * registered before its turn: a missing one is logged and skipped, not run later.
 */
#include "app/launch/LaunchSteps.h"

#include <QDebug>

namespace {

// The name is matched by its start, except for "VersionUpdate", which may stand anywhere, as in
// "AppDelegate::observeImplicitVersionUpdateResponse".
QString waitsFor(const QString &name) {
  if (name.startsWith("FontManager") || name.startsWith("ColorManager") ||
      name.startsWith("Logger"))
    return "the UI kit";
  if (name.startsWith("WhatsNewManager") || name.startsWith("CrashReporting"))
    return "the preferences and diagnostics subsystem";
  if (name.startsWith("SKTToolPaletteController"))
    return "the drawing subsystem";
  if (name.contains("VersionUpdate"))
    return "the update-check answer";
  return "its subsystem";
}

} // namespace

LaunchSteps &LaunchSteps::shared() {
  static LaunchSteps steps;
  return steps;
}

// Registering a name again replaces its step; an empty function removes it, so run() does not find
// a step it cannot call.
void LaunchSteps::registerStep(const QString &name, std::function<void()> step) {
  if (step)
    steps_[name] = std::move(step);
  else
    steps_.erase(name);
}

bool LaunchSteps::has(const QString &name) const {
  return steps_.count(name) > 0;
}

bool LaunchSteps::run(const QString &name) const {
  // Noted before the lookup, so skipped steps appear in the trail too.
  trail_.append(name);
  auto it = steps_.find(name);
  if (it == steps_.end()) {
    qInfo().noquote() << "Launch step" << name << "skipped: not installed in this build (waits for"
                      << waitsFor(name) + ").";
    return false;
  }
  it->second();
  return true;
}
