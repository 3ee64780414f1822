#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

// The start-up steps that belong to other subsystems, each registered by
// name before launching so the launch sequence can call it in its place.
// A step nobody registered is skipped with a log line naming what it waits
// for; the launch goes on.
//
// Steps the launch sequence calls, in order:
//   "FontManager::loadFonts"          icon fonts (UI kit)
//   "ColorManager::addThemeObserver"  appearance watching, posts
//                                     "appAppearanceChanged" (UI kit)
//   "AppDelegate::setUpNewPreferenceKeys"  missing settings; registered by
//                                     default over the installed AccountService
//   "CrashReporting::start"           crash and signal handling (diagnostics)
//   "AppDelegate::observeImplicitVersionUpdateResponse"  observe
//                                     "IMPLICIT_VERSION_UPDATE_RESPONSE" with the
//                                     update answer (capture commands' update part)
//   "SKTToolPaletteController::sharedToolPaletteController"  the tool
//                                     palette, made without showing it (drawing)
//   "Logger::redirectConsoleLogToApplicationDirectory"  standard error to
//                                     "console.log" (UI kit)
// then, on the event loop once launching has finished (the tray icon is
// in place by then):
//   "WhatsNewManager::displayWhatNew" What's New once per version
//                                     (preferences and diagnostics)
// and, once the program is idle after launching (Launcher::Options::
// warmUpDelayMs), when registered:
//   "CaptureController::prepareFirstCapture"  what the first capture needs
//                                     (capture road)
class LaunchSteps {
public:
  static LaunchSteps &shared();

  void registerStep(const QString &name, std::function<void()> step);
  bool has(const QString &name) const;
  // Runs the step; false (and a log line) when it is not registered.
  bool run(const QString &name) const;

  // Names run, in order, since the last clear (for diagnostics and tests).
  QStringList ranOrSkipped() const { return trail_; }
  void clearTrail() { trail_.clear(); }

private:
  std::map<QString, std::function<void()>> steps_;
  mutable QStringList trail_;
};
