/*
 * Registers the three windows of this part with the window hub and offers the launch and
 * forced-update calls to the rest of the program. The hub makes a window through the registered
 * function when it needs one. A forced update runs through a small helper object that listens to
 * the downloader, reports to the caller's callback and then deletes itself.
 */
#include "preferences/PreferencesParts.h"

#include "appcore/hub/WindowHub.h"
#include "platform/Presenters.h"
#include "platform/Settings.h"
#include "preferences/AboutWindowController.h"
#include "preferences/ApplicationLogsReporterWindow.h"
#include "preferences/CrashHandler.h"
#include "preferences/DiagnosticBundle.h"
#include "preferences/PreferenceWindowController.h"
#include "preferences/VersionDonwloadManager.h"
#include "preferences/WhatsNew.h"

#include <QCoreApplication>

namespace {

// Hears one forced-update download out, then lets itself go.
class ForcedUpdateDownload : public QObject, public VersionDownloaderDelegate {
public:
  // Made with new and owned by nobody: the two callbacks below are where it is let go, so the
  // downloader must end in one of them.
  explicit ForcedUpdateDownload(std::function<void(bool, const QString &)> done)
      : done_(std::move(done)) {}

  void downloadComplete(const QString &path) override {
    platform::Presenters::AlertRequest r;
    r.message = QStringLiteral("The new version of Korvel was downloaded to:\n%1\n\nKorvel will "
                               "quit now. Install the new version, then start Korvel again.")
                    .arg(path);
    r.buttons = {QStringLiteral("OK")};
    r.title = QStringLiteral("Korvel");
    r.style = platform::Presenters::AlertStyle::Informational;
    // The alert is answered later, when this object is already gone, so the callback is copied out
    // instead of being reached through this.
    auto done = done_;
    platform::Presenters::beginAlert(r, [done](int) { done(true, QString()); });
    // Deferred, because the downloader that called is still on the stack.
    deleteLater();
  }
  void downloadFailed(const QString &error) override {
    // No alert here: telling the user about a failure is left to the caller.
    done_(false, error);
    deleteLater();
  }

private:
  std::function<void(bool, const QString &)> done_;
};

} // namespace

PreferencesParts::PreferencesParts() {
  WindowHub &hub = WindowHub::shared();
  // The empty second member means that this window needs no extra step; the problem report below
  // has one.
  hub.registerWindow(HubWindow::Preferences, {[] { return new PreferenceWindowController; }, {}});
  hub.registerWindow(HubWindow::About, {[] { return new AboutWindowController; }, {}});
  hub.registerWindow(HubWindow::ReportProblem,
                     {[] { return new ApplicationLogsReporterWindow; },
                      [](QWidget *w, const QVariantMap &) {
                        // The cast guards against a widget of another type, which is left alone.
                        if (auto *report = qobject_cast<ApplicationLogsReporterWindow *>(w))
                          report->showUI(true);
                      }});
}

PreferencesParts::~PreferencesParts() {
  WindowHub &hub = WindowHub::shared();
  hub.unregisterWindow(HubWindow::Preferences);
  hub.unregisterWindow(HubWindow::About);
  hub.unregisterWindow(HubWindow::ReportProblem);
}

void PreferencesParts::displayWhatsNew() {
  WhatsNewManager::displayWhatNew();
}

void PreferencesParts::startCrashReporting() {
  CrashHandler::start(DiagnosticBundle::crashReportsFolder());
}

bool PreferencesParts::startUpdateDownload(const QUrl &url,
                                           std::function<void(bool, const QString &)> done) {
  // Refused before anything starts, since the outcome could not be told to anyone.
  if (!done)
    return false;
  // The installer must be signed as the version the last check announced.
  VersionDonwloadManager::initWithUrl_andDelegate(url, new ForcedUpdateDownload(std::move(done)),
                                                  settings::appVersion.get());
  // True means only that the download was handed over; how it ended comes through done.
  return true;
}
