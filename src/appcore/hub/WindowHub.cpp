/*
 * Keeps a table from window kind to the functions that build and fill that window, so code here
 * can open windows without knowing their classes. A factory has to be registered before create can
 * succeed, and the widget create returns is then handed back to configure by the caller, as the
 * table stores no widgets.
 */
#include "appcore/hub/WindowHub.h"

#include "appcore/UploadWindow.h"

#include <QDebug>
#include <QWidget>

WindowHub &WindowHub::shared() {
  static WindowHub hub;
  return hub;
}

void WindowHub::registerWindow(HubWindow window, WindowFactory factory) {
  // Registering the same window again replaces its earlier factory.
  factories_[window] = std::move(factory);
}

void WindowHub::unregisterWindow(HubWindow window) {
  factories_.erase(window);
}

bool WindowHub::isRegistered(HubWindow window) const {
  auto it = factories_.find(window);
  // An entry whose create function is empty counts as not registered, the same test create makes.
  return it != factories_.end() && it->second.create;
}

QWidget *WindowHub::create(HubWindow window) const {
  auto it = factories_.find(window);
  if (it == factories_.end() || !it->second.create) {
    qWarning().noquote() << className(window)
                         << "is not available in this build: no window was shown.";
    return nullptr;
  }
  QWidget *made = it->second.create();
  // The upload window must be able to stop its upload when it is dismissed.
  if (made && window == HubWindow::Upload && !qobject_cast<UploadWindow *>(made)) {
    qWarning().noquote() << className(window)
                         << "was made without a way to cancel its upload: no window was shown.";
    // The caller only gets nullptr, so the rejected widget has to be freed here.
    delete made;
    return nullptr;
  }
  return made;
}

void WindowHub::configure(HubWindow window, QWidget *widget, const QVariantMap &values) const {
  auto it = factories_.find(window);
  // Unlike create, this skips silently: a null widget, an unknown window or a factory without
  // configure leaves the values unused.
  if (widget && it != factories_.end() && it->second.configure)
    it->second.configure(widget, values);
}

QString WindowHub::className(HubWindow window) {
  switch (window) {
  case HubWindow::Compose:
    return "ComposeController";
  case HubWindow::ProgressIndicator:
    return "ProgressIndicatorWindow";
  case HubWindow::About:
    return "AboutWindowController";
  case HubWindow::LocalHistory:
    return "LocalHistoryController";
  case HubWindow::UploadConfirm:
    return "UploadConfirmWindow";
  case HubWindow::Preferences:
    return "PreferenceWindowController";
  case HubWindow::ShareFiles:
    return "ShareFilesWindowController";
  case HubWindow::Gallery:
    return "GalleryWindowController";
  case HubWindow::GetLink:
    return "GetLinkWindowController";
  case HubWindow::Upload:
    return "UploadWindowController";
  case HubWindow::ReportProblem:
    return "ApplicationLogsReporterWindow";
  case HubWindow::Splash:
    return "SplashController";
  case HubWindow::ReadyToUse:
    return "ReadyToUseController";
  }
  // Reached only for a value outside the enumerators above; it keeps the log lines in create
  // readable.
  return "window";
}
