/*
 * Owns the account windows and controls their lifetime. Each window sits in a QPointer slot:
 * openers fill the slot and bring the window forward, dismissers hide it and schedule its
 * deletion. Some openers reuse an open window, while others discard it first to start afresh. The
 * service provider reaches the hub through hooks that installServiceHooks() fills in, and the hub
 * reaches the application through optional callbacks that are skipped when empty.
 */
#include "service/windows/AccountWindows.h"

#include "platform/Settings.h"
#include "service/KorvelServiceProvider.h"
#include "service/windows/AccountAlerts.h"
#include "service/windows/KVSignUpView.h"
#include "service/windows/LoginView.h"
#include "service/windows/NoticeWindows.h"
#include "service/windows/PasswordWindows.h"

#include "service/windows/web/WebViewModule.h"
#include "service/windows/web/WebWindowView.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

namespace {

// Holds the most recently constructed hub. Returning a reference to the pointer lets the
// constructor and destructor assign it.
AccountWindows *&current() {
  static AccountWindows *instance = nullptr;
  return instance;
}

void bringForward(QWidget *w) {
  w->show();
  w->raise();
  w->activateWindow();
}

// Windows are released later, never inside the handler of one of their own
// controls or notifications.
template <class T> void release(QPointer<T> &slot) {
  // The slot is cleared at once although the object lives until the event loop deletes it, so an
  // opener called right after this builds a new window instead of reviving the one being
  // discarded.
  if (!slot)
    return;
  slot->hide();
  slot->deleteLater();
  slot.clear();
}

} // namespace

AccountWindows::AccountWindows(QObject *parent) : QObject(parent) {
  current() = this;
}

AccountWindows::~AccountWindows() {
  // The windows are created without a parent, so the hub has to delete them itself. Slots whose
  // window is already gone read as null, and deleting null does nothing.
  for (QWidget *w : std::initializer_list<QWidget *>{login_, signUp_, forgot_, reset_, existing_,
                                                     popover_, alert_, web_})
    delete w;
  // A newer hub may have taken the place since; only the hub still registered clears the pointer.
  if (current() == this)
    current() = nullptr;
}

AccountWindows *AccountWindows::installed() {
  return current();
}

void AccountWindows::installServiceHooks() {
  ServiceHooks &hooks = KorvelServiceProvider::sharedInstance()->hooks;
  // The hooks live in the provider singleton and can outlast this hub. The guarded pointer turns a
  // late call into a no-op instead of a use of a deleted object.
  QPointer<AccountWindows> self(this);
  // Hooks that are already set are kept, so the application's own must be in place before this
  // runs. A second call changes nothing.
  if (!hooks.showLoginWindow)
    hooks.showLoginWindow = [self] {
      if (self)
        self->ShowZCLoginWindowController();
    };
  if (!hooks.dismissForgotPasswordWindow)
    hooks.dismissForgotPasswordWindow = [self] {
      if (self)
        self->DismissForgotPasswordWindow();
    };
  if (!hooks.showErrorAlert)
    hooks.showErrorAlert = [](const QString &m) { AccountAlerts::errorAlert(m); };
  if (!hooks.showAlert)
    hooks.showAlert = [](const QString &m) { AccountAlerts::messageAlert(m); };
  if (!hooks.showInformation)
    hooks.showInformation = [](const QString &m) { AccountAlerts::informationAlert(m); };
}

void AccountWindows::notifyStatusBar() {
  if (statusBarChanged)
    statusBarChanged();
}

void AccountWindows::regularActivation(bool regular) {
  if (setRegularActivation)
    setRegularActivation(regular);
}

void AccountWindows::ShowZCLoginWindowController() {
  // A pending forced update ends the call here, even when no alert callback is set, so this opener
  // doesn't show the login window.
  if (settings::forceUpdate.get()) {
    if (forcedUpdateAlert)
      forcedUpdateAlert();
    return;
  }
  if (!login_)
    login_ = new LoginWindowController;
  regularActivation(true);
  bringForward(login_);
}

void AccountWindows::ShowZCLoginWindowControllerWithEmail_andDomainUrl(const QString &email,
                                                                       const QString &domain) {
  if (!login_)
    login_ = new LoginWindowController;
  login_->loginView()->setEmail_andDomainUrl(email, domain);
  regularActivation(true);
  bringForward(login_);
}

void AccountWindows::DismissZCLoginWindowController() {
  release(login_);
}

void AccountWindows::showNewSignupWindowController() {
  // An earlier sign-up window is dropped rather than reused, so each opening starts with a fresh
  // form.
  release(signUp_);
  signUp_ = new KVSignUpWindowController;
  bringForward(signUp_);
}

void AccountWindows::DismissSignUpController() {
  release(signUp_);
}

void AccountWindows::ShowForgotPasswordWindowWithName(const QString &email) {
  if (!forgot_)
    forgot_ = new ForgotPasswordWindow;
  forgot_->frView()->fillEmailValue(email);
  bringForward(forgot_);
}

void AccountWindows::DismissForgotPasswordWindow() {
  release(forgot_);
}

void AccountWindows::ShowResetPasswordWindow() {
  if (!reset_)
    reset_ = new NResetPassWordWindow;
  bringForward(reset_);
}

void AccountWindows::DismissResetPasswordWindow() {
  release(reset_);
}

void AccountWindows::showExistingUserWindowControllerWithName_andEmail_domainUrl_andType(
    const QString &name, const QString &email, const QString &domain, int type) {
  // Rebuilt on each call, so nothing from a previous name, address or alert type carries over.
  release(existing_);
  existing_ = new ExistingUserAlertWindow;
  existing_->existingUserView()->setName_email_domainUrl_andAlertType(name, email, domain, type);
  bringForward(existing_);
}

void AccountWindows::ExistingUserWindowController() {
  release(existing_);
}

void AccountWindows::showLoginCompletionPopOverWithMessage(const QString &message) {
  if (!popover_) {
    popover_ = new ReadyToUseController(message);
    popover_->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // Closing the panel also deletes it, which empties the QPointer, and the next call then builds
    // a panel with the new message.
    popover_->setAttribute(Qt::WA_DeleteOnClose);
  }
  if (popoverPresenter) {
    // The presenter takes over placing and showing the panel; the corner position below is only
    // the fallback.
    popoverPresenter(popover_);
    return;
  }
  if (QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // With an available area whose right edge is 1919 and a panel 300 wide, x becomes 1919 - 300 -
    // 10 = 1609.
    popover_->move(area.right() - popover_->width() - 10, area.top() + 10);
  }
  popover_->show();
}

void AccountWindows::closePopover() {
  if (popover_) {
    // close() triggers the deletion through WA_DeleteOnClose, so no deleteLater() is needed;
    // clearing the slot keeps the closing panel from being reused.
    popover_->close();
    popover_.clear();
  }
}

void AccountWindows::ShowAlertWindowWithInfo(const QString &text) {
  if (!alert_)
    alert_ = new AlertWindowController;
  alert_->SetInfoString(text);
  bringForward(alert_);
}

void AccountWindows::DismissAlertWindowController() {
  release(alert_);
}

void AccountWindows::ShowWebWindowControllerWithURl_State(const QString &url, int state) {
  // The page comes from the web-view module, loaded now on first use.
  QString error;
  // The factory is fetched before the old window is released, so a failed load leaves an open web
  // window untouched and reports the error in the notice window.
  WebViewFactory *pages = WebViewModule::factory(&error);
  if (!pages) {
    qWarning().noquote() << error;
    ShowAlertWindowWithInfo(error);
    return;
  }
  release(web_);
  auto *window = new WebWindowController(*pages);
  web_ = window;
  // Places the top-left corner 300 left of and 320 above the screen's centre.
  if (QScreen *screen = QGuiApplication::primaryScreen())
    window->move(screen->availableGeometry().center() - QPoint(300, 320));
  bringForward(window);
  window->SetUrl_State(url, state);
}

void AccountWindows::CloseWebWindowController() {
  release(web_);
}
