// The window hub: one holder per kind of window, the show and dismiss pairs,
// the editor teardown, the status popover and the error alert.
#include "appcore/AppDelegate.h"
#include "appcore/QuitRoad.h"
#include "appcore/UploadWindow.h"
#include "platform/UnixSignals.h"

#include "appcore/hub/StatusPopover.h"
#include "appcore/hub/WindowHub.h"
#include "platform/Presenters.h"
#include "platform/Settings.h"
#include "ui/ErrorAlert.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace {

// Shows and raises the window in any case. The activate flag decides whether it also takes the
// keyboard focus from what the user is doing.
void bringToFront(QWidget *w, bool activate) {
  w->show();
  w->raise();
  if (activate)
    w->activateWindow();
}

// Accepts null, so callers need not check first. Deletion is deferred to the event loop, which
// lets a window be dismissed from one of its own slots.
void closeAndRelease(QWidget *w) {
  if (!w)
    return;
  w->hide();
  w->close();
  w->deleteLater();
}

// Closes the popover on a mouse press anywhere in the program outside it.
class PopoverCloser : public QObject {
public:
  // Owned by the application object, so the filter lives as long as the delegate it calls.
  explicit PopoverCloser(AppDelegate *app) : QObject(app), app_(app) {}
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      auto *w = qobject_cast<QWidget *>(watched);
      // The popover is recognised by its window's object name, and an empty message counts as no
      // popover being open. Presses on objects that are not widgets are ignored.
      if (w && w->window()->objectName() != "StatusPopover" && !app_->popoverMessage().isEmpty())
        app_->closePopover();
    }
    // Only watches: the press still reaches the widget it was meant for.
    return false;
  }

private:
  AppDelegate *app_;
};

// What the user calls a window the build does not have yet.
QString userTitle(HubWindow w) {
  // The other kinds of window get an empty title, which makes showHubWindow fail without an alert.
  switch (w) {
  case HubWindow::ShareFiles:
    return QStringLiteral("The Share Files window");
  case HubWindow::Gallery:
    return QStringLiteral("The history of your uploads");
  case HubWindow::LocalHistory:
    return QStringLiteral("The local history");
  case HubWindow::Preferences:
    return QStringLiteral("Preferences");
  case HubWindow::ReportProblem:
    return QStringLiteral("The problem report");
  case HubWindow::About:
    return QStringLiteral("The About window");
  default:
    return QString();
  }
}

// How long the status popover stays: a note left on screen would end up in
// the next full-screen capture.
constexpr int kPopoverMs = 8000;

// The timer goes with the popover: one closed earlier (a popover that is
// still alive is the one the application object holds) stops it.
void closeLater(AppDelegate *app, StatusPopover *popover) {
  QTimer::singleShot(kPopoverMs, popover, [app] { app->closePopover(); });
}

} // namespace

QWidget *AppDelegate::window(HubWindow w) const {
  // Looks up with find because indexing would add an empty holder, and the method is const. The
  // result can be null even when a holder exists.
  auto it = holders_.find(w);
  return it == holders_.end() ? nullptr : it->second.data();
}

QWidget *AppDelegate::showHubWindow(HubWindow w, Policy policy, const QVariantMap &config,
                                    bool stayOnTop, bool activate) {
  // The policy matters only when a window of this kind is already held. With CreateOnce that
  // window is configured again with the new values and brought forward. A null result means either
  // a dropped request or a window that could not be created, so callers test it before using the
  // window.
  QWidget *held = window(w);
  if (held) {
    switch (policy) {
    case Policy::SingleIgnore:
      return nullptr; // one at a time; a second request is dropped
    case Policy::CreateOnce:
      break;
    case Policy::ReplaceClosing:
      // Hides and closes the old window before its successor is created, so the two are not on
      // screen together.
      closeAndRelease(held);
      held = nullptr;
      break;
    case Policy::ReplaceDropping:
      held->deleteLater(); // the previous one is not asked to close
      held = nullptr;
      break;
    }
  }
  if (!held) {
    held = WindowHub::shared().create(w);
    if (!held) {
      // A window the user asked for says so instead of doing nothing.
      if (const QString title = userTitle(w); !title.isEmpty())
        presentAlert(QStringLiteral("Korvel"), title + QStringLiteral(" is not available yet."));
      return nullptr;
    }
    // Overwrites the holder of a replaced window, which by now is waiting to be deleted.
    holders_[w] = held;
  }
  // Runs for new and reused windows alike, and before showing, so the window does not appear with
  // its earlier content.
  WindowHub::shared().configure(w, held, config);
  // Changing a window flag hides a visible widget in Qt, so this must come before the show() in
  // bringToFront.
  if (stayOnTop)
    held->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  bringToFront(held, activate);
  return held;
}

// Does nothing when no window of this kind was ever held, so a dismissal may be repeated. The
// holder is erased as well, and the next show starts with a new window.
void AppDelegate::dismissHubWindow(HubWindow w) {
  auto it = holders_.find(w);
  if (it == holders_.end())
    return;
  closeAndRelease(it->second.data());
  holders_.erase(it);
}

// Acts as a gate at the top of user commands: when it returns true, the update alert, if
// installed, has been called and the caller must stop.
bool AppDelegate::forcedUpdatePending() {
  if (!settings::forceUpdate.get())
    return false;
  if (forcedUpdateAlert_)
    forcedUpdateAlert_();
  else
    qWarning("A forced update is pending; the update alert is not installed in this build.");
  return true;
}

// ---- Editor ----

void AppDelegate::ShowCanvasWindowController() {
  // Brings back an editor that already exists and does not create one. It is marked unsaved each
  // time it is shown.
  EditorWindow *e = iCanvasWindowController;
  if (!e)
    return;
  e->setIsSaved(false);
  e->showAnnotationForSpecificTime();
  if (QWidget *w = e->window())
    bringToFront(w, true);
}

// Tears down the editor in a fixed order: menu and media state first, then the editor's own
// cleanup, its window, and the editor object. A second call returns at once because the member is
// null by then.
void AppDelegate::DismissCanvasWindowController() {
  EditorWindow *e = iCanvasWindowController;
  if (!e)
    return;
  isCanvasLoaded = false;
  removeMenuItems();
  isVideo = isGif = false;
  iSelectedVideoUrl = QUrl();
  e->cleanup();
  // Cleared before the window closes, so code that runs during the closing no longer finds this
  // editor. The local pointer carries the rest of the teardown.
  iCanvasWindowController = nullptr;
  // An editor that releases its own window must not have it closed here too. For the others, the
  // window has to be fetched before release(), after which the editor is not touched again.
  if (!e->releasesOwnWindow()) {
    if (QWidget *w = e->window())
      closeAndRelease(w);
  }
  e->release();
  iSelectedFileObject.reset();
  closeFixedRegionCaptureWindow();
}

// ---- Upload, share, gallery, link ----

void AppDelegate::showUploadWindowWithImagePath_tags_andData(const QString &path,
                                                             const QString &tags,
                                                             const QByteArray &data) {
  openUploadWindow({{"path", path}, {"imageData", data}, {"tags", tags}});
}

QWidget *AppDelegate::showUploadWindow() {
  return openUploadWindow({});
}

QWidget *AppDelegate::openUploadWindow(const QVariantMap &config) {
  // A running upload keeps its window, and the new request is dropped along with its config.
  if (window(HubWindow::Upload))
    return nullptr;
  // Shown without activation, so an upload does not take the focus from the program in use.
  QWidget *w = showHubWindow(HubWindow::Upload, Policy::SingleIgnore, config, false, false);
  if (w && QApplication::primaryScreen()) {
    // Its top-left corner at (width - 320, 190) from the screen's bottom
    // left, near the bottom right corner; converted once to Qt's top-down
    // coordinates here.
    const QRect screen = QApplication::primaryScreen()->geometry();
    // On a 1920 by 1080 screen at the origin the window goes to x = 1600, y = 890. Adding the
    // screen's own x and y keeps the place right when the primary screen does not start at 0, 0.
    w->move(screen.x() + screen.width() - 320, screen.y() + screen.height() - 190);
  }
  return w;
}

void AppDelegate::DismissUploadWindowController() {
  // Comes before the early return, so the menu is enabled again even when no upload window is
  // open.
  enableMenuItems(true);
  if (!window(HubWindow::Upload))
    return;
  // Must come before the dismissal, because cancelUploadItem finds the window through its holder,
  // which the next call erases.
  cancelUploadItem();
  dismissHubWindow(HubWindow::Upload);
}

void AppDelegate::cancelUploadItem() {
  // The cast gives null both when no window is held and when the held widget is of another class,
  // and then there is nothing to cancel.
  if (auto *upload = qobject_cast<UploadWindow *>(window(HubWindow::Upload)))
    upload->cancelUploadItem();
}

void AppDelegate::showShareFileWindow() {
  showHubWindow(HubWindow::ShareFiles, Policy::ReplaceClosing);
}
void AppDelegate::dismissShareFileWindow() {
  dismissHubWindow(HubWindow::ShareFiles);
}

void AppDelegate::onlineHistory() {
  if (forcedUpdatePending())
    return;
  showGalleryWindow();
}

void AppDelegate::showGalleryWindow() {
  showHubWindow(HubWindow::Gallery, Policy::CreateOnce);
}

void AppDelegate::showGalleryWindowForYoutubeLogin() {
  showHubWindow(HubWindow::Gallery, Policy::CreateOnce, {{"isForYoutubeLogin", true}});
}

void AppDelegate::dismissGalleryWindow() {
  dismissHubWindow(HubWindow::Gallery);
}

void AppDelegate::showGetLinkWindowWithDictionary_fromUploadWindow(const QVariantMap &dict,
                                                                   bool fromUpload) {
  // Each request replaces the open link window, so its content belongs to the latest dictionary.
  QWidget *w = showHubWindow(HubWindow::GetLink, Policy::ReplaceClosing, {{"dictionary", dict}});
  if (w)
    w->resize(w->width(), fromUpload ? 430 : 350);
}

void AppDelegate::dismissGetEmbedLinkWindow() {
  dismissHubWindow(HubWindow::GetLink);
}

// ---- Preferences, recorders ----

void AppDelegate::ShowPreferencesWindow() {
  if (forcedUpdatePending())
    return;
  showHubWindow(HubWindow::Preferences, Policy::CreateOnce);
}

void AppDelegate::dismissPreferenceWindow() {
  dismissHubWindow(HubWindow::Preferences);
}

void AppDelegate::dismissScreenCaptureWindow() {
  RecordingWindow *r = iScreenRecordingWindowController;
  if (!r)
    return;
  r->clearCaptureBox();
  // The member is cleared before the window closes, so a dismissal triggered by the closing
  // returns early. The window is still reached through the local pointer.
  iScreenRecordingWindowController = nullptr;
  closeAndRelease(r->window());
}

void AppDelegate::DismissWebCamController() {
  RecordingWindow *r = iCamRecordingWindow;
  if (!r)
    return;
  iCamRecordingWindow = nullptr;
  closeAndRelease(r->window());
}

// ---- Account windows ----
// Built by the service library and reached only through the installed
// AccountWindowOpeners.

AccountWindowOpeners *AppDelegate::accountWindowsOrWarn(const char *operation) const {
  // Returns null after logging the name of the refused operation. The show methods go through
  // here, while the dismiss methods test the pointer directly: with no opener there is no window
  // to close, and nothing worth a warning.
  if (!accountWindows_)
    qWarning("%s: the account windows are not available in this build: no window was shown.",
             operation);
  return accountWindows_;
}

void AppDelegate::ShowZCLoginWindowController() {
  if (forcedUpdatePending())
    return;
  if (auto *w = accountWindowsOrWarn("ShowZCLoginWindowController"))
    w->ShowZCLoginWindowController();
}

void AppDelegate::ShowZCLoginWindowControllerWithEmail_andDomainUrl(const QString &email,
                                                                    const QString &domain) {
  if (auto *w = accountWindowsOrWarn("ShowZCLoginWindowControllerWithEmail_andDomainUrl"))
    w->ShowZCLoginWindowControllerWithEmail_andDomainUrl(email, domain);
}

void AppDelegate::DismissZCLoginWindowController() {
  if (accountWindows_)
    accountWindows_->DismissZCLoginWindowController();
}

void AppDelegate::showNewSignupWindowController() {
  if (auto *w = accountWindowsOrWarn("showNewSignupWindowController"))
    w->showNewSignupWindowController();
}

void AppDelegate::DismissSignUpController() {
  if (accountWindows_)
    accountWindows_->DismissSignUpController();
}

void AppDelegate::showExistingUserWindowControllerWithName_andEmail_domainUrl_andType(
    const QString &name, const QString &email, const QString &domain, int type) {
  if (auto *w = accountWindowsOrWarn("showExistingUserWindowController"))
    w->showExistingUserWindowControllerWithName_andEmail_domainUrl_andType(name, email, domain,
                                                                           type);
}

void AppDelegate::ExistingUserWindowController() {
  if (accountWindows_)
    accountWindows_->ExistingUserWindowController();
}

void AppDelegate::ShowResetPasswordWindow() {
  if (auto *w = accountWindowsOrWarn("ShowResetPasswordWindow"))
    w->ShowResetPasswordWindow();
}

void AppDelegate::DismissResetPasswordWindow() {
  if (accountWindows_)
    accountWindows_->DismissResetPasswordWindow();
}

void AppDelegate::ShowForgotPasswordWindowWithName(const QString &email) {
  if (auto *w = accountWindowsOrWarn("ShowForgotPasswordWindowWithName"))
    w->ShowForgotPasswordWindowWithName(email);
}

void AppDelegate::DismissForgotPasswordWindow() {
  if (accountWindows_)
    accountWindows_->DismissForgotPasswordWindow();
}

void AppDelegate::ShowWebWindowControllerWithURl_State(const QUrl &url, int state) {
  if (auto *w = accountWindowsOrWarn("ShowWebWindowControllerWithURl_State"))
    w->ShowWebWindowControllerWithURl_State(url, state);
}

void AppDelegate::CloseWebWindowController() {
  if (accountWindows_)
    accountWindows_->CloseWebWindowController();
}

// ---- Small windows ----

void AppDelegate::ShowProgressIndicatorWindow() {
  // Stays on top but is not activated, so progress is visible without interrupting typing.
  showHubWindow(HubWindow::ProgressIndicator, Policy::CreateOnce, {}, true, false);
}

void AppDelegate::DismissProgressIndicatorWindow() {
  dismissHubWindow(HubWindow::ProgressIndicator);
}

void AppDelegate::ShowUploadConfirmWindow(const QString &text) {
  // An open confirmation is reused and given the new text.
  showHubWindow(HubWindow::UploadConfirm, Policy::CreateOnce, {{"info", text}}, true, false);
}

void AppDelegate::DismissUploadConfirmWindow() {
  dismissHubWindow(HubWindow::UploadConfirm);
}

void AppDelegate::ShowAboutWindowController() {
  showHubWindow(HubWindow::About, Policy::CreateOnce, {}, true);
}

void AppDelegate::DismissAboutWindowController() {
  dismissHubWindow(HubWindow::About);
}

void AppDelegate::LocalHistory() {
  // The old history window is deleted without being asked to close, so nothing in it can refuse,
  // and a new one is built on each call.
  showHubWindow(HubWindow::LocalHistory, Policy::ReplaceDropping);
}

void AppDelegate::DismissLocalHistory() {
  dismissHubWindow(HubWindow::LocalHistory);
}

void AppDelegate::ShowComposeWindow_ForID(int composeType, const QString &id) {
  // Takes the editor's picture at the moment of the call. Without an editor, a null image is
  // passed on.
  const QImage image =
      iCanvasWindowController ? iCanvasWindowController->getCurrentImage() : QImage();
  showHubWindow(HubWindow::Compose, Policy::CreateOnce,
                {{"image", image}, {"composeType", composeType}, {"id", id}});
}

void AppDelegate::CloseComposeWindow() {
  dismissHubWindow(HubWindow::Compose);
}

void AppDelegate::ShowReportProblem() {
  QWidget *w = showHubWindow(HubWindow::ReportProblem, Policy::CreateOnce);
  if (w)
    SetWindowFrame_AccordingTo(w, nullptr);
}

// ---- Popover ----

void AppDelegate::showLoginCompletionPopOverWithMessage(const QString &message) {
  if (!_popover) {
    // Checks the registration first, so a build without this panel gets a popover with a null
    // content widget and the message alone.
    QWidget *content = WindowHub::shared().isRegistered(HubWindow::ReadyToUse)
                           ? WindowHub::shared().create(HubWindow::ReadyToUse)
                           : nullptr;
    WindowHub::shared().configure(HubWindow::ReadyToUse, content, {{"message", message}});
    _popover = new StatusPopover(message, content);
    connect(_popover, &StatusPopover::clicked, this, [this] {
      // Runs inside the popover's own signal, which works because closePopover defers the
      // deletion. Closing first also takes the popover off the screen before the login window
      // opens.
      closePopover();
      if (!hasSession())
        ShowZCLoginWindowController();
    });
  }
  // The flag is shared with showPopoverPanel, so the program gets a single filter however many
  // popovers are shown.
  if (!popoverMonitorInstalled_) {
    popoverMonitorInstalled_ = true;
    qApp->installEventFilter(new PopoverCloser(this));
  }
  // Without a tray icon the popover gets an empty rectangle as its anchor.
  _popover->showNear(iStatusItem ? iStatusItem->geometry() : QRect());
  closeLater(this, _popover);
}

void AppDelegate::closePopover() {
  if (!_popover)
    return;
  StatusPopover *p = _popover;
  // Cleared before hiding, so popoverMessage() is already empty and a nested call returns at once.
  _popover = nullptr;
  p->hide();
  p->deleteLater();
}

void AppDelegate::showPopoverPanel(QWidget *panel, const QString &message) {
  // A panel replaces the popover on screen, since _popover can hold only one.
  closePopover();
  _popover = new StatusPopover(message, panel);
  connect(_popover, &StatusPopover::clicked, this, [this] {
    closePopover();
    if (!hasSession())
      ShowZCLoginWindowController();
  });
  if (!popoverMonitorInstalled_) {
    popoverMonitorInstalled_ = true;
    qApp->installEventFilter(new PopoverCloser(this));
  }
  _popover->showNear(iStatusItem ? iStatusItem->geometry() : QRect());
  closeLater(this, _popover);
}

// An empty text also stands for no open popover, which is how the mouse filter reads it.
QString AppDelegate::popoverMessage() const {
  return _popover ? _popover->message() : QString();
}

// ---- Alerts, web, exit ----

void AppDelegate::presentAlert(const QString &title, const QString &message) {
  // An installed presenter takes over completely, and the built-in alert is then not shown.
  if (alertPresenter_) {
    alertPresenter_(title, message);
    return;
  }
  ui::showErrorAlert(message, {title, QStringLiteral("Ok")});
}

void AppDelegate::ShowAlertWindowController(const QString &message) {
  presentAlert("Korvel", message);
}

void AppDelegate::gotoWeb() {
  if (forcedUpdatePending())
    return;
  const QString host = accountService()->GetServerURL();
  if (host.isEmpty())
    return;
  // Strict parsing rejects a host with characters that are not allowed, such as a space, where the
  // tolerant mode would try to repair it. The checks below then leave the browser unopened.
  const QUrl url(QString("https://%1").arg(host), QUrl::StrictMode);
  if (url.isValid() && url.scheme() == "https" && !url.host().isEmpty())
    QDesktopServices::openUrl(url);
}

void AppDelegate::QuitApplication() {
  // Quits at once when nothing is running, and otherwise lists the running work and asks. The
  // answer arrives later in the callback, so this method returns before the decision is made.
  if (quitting_)
    return;
  const QStringList work = QuitRoad::shared().runningWork();
  if (work.isEmpty()) {
    quitNow();
    return;
  }
  // Keeps a second quit request from stacking another question on the open one. The callback
  // resets the flag, so a cancelled quit can be asked for again.
  if (quitQuestionShown_)
    return;
  quitQuestionShown_ = true;
  platform::Presenters::AlertRequest r;
  r.title = QStringLiteral("Korvel");
  r.message = tr("Quit Korvel while it is still working?");
  QStringList lines;
  for (const QString &line : work)
    lines << QStringLiteral("\u2022 ") + line;
  r.informativeText = lines.join(QLatin1Char('\n'));
  r.buttons = {tr("Cancel"), tr("Quit")};
  platform::Presenters::beginAlert(r, [this](int code) {
    quitQuestionShown_ = false;
    // The code follows the order of the buttons: Cancel is the first, and Quit, the second, is one
    // higher. Reordering the list would swap the two meanings.
    if (code == platform::Presenters::kFirstButtonReturn + 1)
      quitNow();
  });
}

void AppDelegate::quitNow() {
  if (quitting_)
    return;
  // Set before the work is kept, so a quit request that arrives meanwhile does not run these steps
  // twice.
  quitting_ = true;
  qInfo("Quitting.");
  // Must be finished before exit(), which ends the event loop without asking the windows to close,
  // so their close handling cannot be relied on to keep anything.
  QuitRoad::shared().keepEverything();
  platform::quitKeptEverything();
  // exit(), not quit(): quit() first asks every window to close, and a
  // window that refuses (an editor asking about its capture) cancels the
  // quit after the tray icon's own window has closed, leaving the program
  // running with no icon to reach it by.
  QCoreApplication::exit(0);
}

void AppDelegate::closeFixedRegionCaptureWindow() {
  QWidget *w = iFixedRegionWindowController;
  // Cleared first, so the member does not point at a window that is being closed. With no such
  // window open, closeAndRelease gets null and does nothing.
  iFixedRegionWindowController = nullptr;
  closeAndRelease(w);
}
