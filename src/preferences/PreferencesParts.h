#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Connects the preferences and diagnostics part to the program: the window
// hub makes the Preferences, About and problem-report windows through it,
// and the launch calls its two steps. Made once at start-up; the destructor
// takes the registrations back.
class PreferencesParts {
public:
  PreferencesParts();
  ~PreferencesParts();
  PreferencesParts(const PreferencesParts &) = delete;
  PreferencesParts &operator=(const PreferencesParts &) = delete;

  // Launch step "WhatsNewManager::displayWhatNew".
  static void displayWhatsNew();
  // Launch step "CrashReporting::start".
  static void startCrashReporting();

  // The application object's forced-update download: the verified installer
  // is saved in the download folder and the user is told where it is (it is
  // never opened); done(true, "") runs once they have read it,
  // done(false, why) when the download failed.
  static bool startUpdateDownload(const QUrl &url,
                                  std::function<void(bool ok, const QString &error)> done);
};
