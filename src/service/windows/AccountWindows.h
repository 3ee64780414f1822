#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "service/windows/KVSignUpView.h"
#include "service/windows/LoginView.h"
#include "service/windows/NoticeWindows.h"
#include "service/windows/PasswordWindows.h"

// Creates, shows and dismisses the account windows and lets them reach each
// other. The program makes one at start-up and the application object's
// openers forward to it; the tray and the Dock-icon rule are reached through
// the hooks below, which the application sets.
class AccountWindows : public QObject {
  Q_OBJECT
public:
  explicit AccountWindows(QObject *parent = nullptr);
  ~AccountWindows() override;

  // The instance made last (the program's, or a test's).
  static AccountWindows *installed();

  // Login window. The plain opener shows the forced-update alert instead
  // while an update must be installed.
  void ShowZCLoginWindowController();
  void ShowZCLoginWindowControllerWithEmail_andDomainUrl(const QString &email,
                                                         const QString &domain);
  void DismissZCLoginWindowController();
  LoginWindowController *loginWindow() const { return login_; }

  void showNewSignupWindowController();
  void DismissSignUpController();
  KVSignUpWindowController *signUpWindow() const { return signUp_; }

  void ShowForgotPasswordWindowWithName(const QString &email);
  void DismissForgotPasswordWindow();
  ForgotPasswordWindow *forgotPasswordWindow() const { return forgot_; }

  void ShowResetPasswordWindow();
  void DismissResetPasswordWindow();
  NResetPassWordWindow *resetPasswordWindow() const { return reset_; }

  void showExistingUserWindowControllerWithName_andEmail_domainUrl_andType(const QString &name,
                                                                           const QString &email,
                                                                           const QString &domain,
                                                                           int type);
  void ExistingUserWindowController();
  ExistingUserAlertWindow *existingUserWindow() const { return existing_; }

  // The small panel under the tray icon. A panel still open keeps its text.
  void showLoginCompletionPopOverWithMessage(const QString &message);
  void closePopover();
  ReadyToUseController *popover() const { return popover_; }

  // The OK-only notice window.
  void ShowAlertWindowWithInfo(const QString &text);
  void DismissAlertWindowController();
  AlertWindowController *alertWindow() const { return alert_; }

  // The in-app web window for the account's security pages (state 1
  // two-factor authentication, state 2 security levels). Its page comes from
  // the web-view module, loaded on first use; when the module is missing or
  // cannot be loaded, the notice window says so instead.
  void ShowWebWindowControllerWithURl_State(const QString &url, int state);
  void CloseWebWindowController();
  QWidget *webWindow() const { return web_; }

  // Hooks set by the application at start-up; each may stay empty.
  // After a sign-in: rebuild the status menu for the new login state.
  std::function<void()> statusBarChanged;
  // true: the program shows in the task switcher; false: tray only.
  std::function<void(bool)> setRegularActivation;
  // Shows a popover panel under the tray icon; empty: a popup near the
  // top-right corner of the screen.
  std::function<void(QWidget *panel)> popoverPresenter;
  // The forced-update alert of the application object.
  std::function<void()> forcedUpdateAlert;

  // Points the service provider's hooks that name account windows or their
  // alerts at this hub, where the application has not set them.
  void installServiceHooks();

  void notifyStatusBar();
  void regularActivation(bool regular);

private:
  QPointer<LoginWindowController> login_;
  QPointer<KVSignUpWindowController> signUp_;
  QPointer<ForgotPasswordWindow> forgot_;
  QPointer<NResetPassWordWindow> reset_;
  QPointer<ExistingUserAlertWindow> existing_;
  QPointer<ReadyToUseController> popover_;
  QPointer<AlertWindowController> alert_;
  QPointer<QWidget> web_;
};
