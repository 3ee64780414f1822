#pragma once

#include <QString>
#include <QUrl>

// The account windows (log-in, sign-up, forgot and reset password,
// existing-user notice, the web window for the account's security pages)
// as the application object reaches them: its operations of the same names
// forward here. The service client's account windows implement this
// through an adapter the program installs at start-up
// (AppDelegate::setAccountWindows); until then those operations only log
// that no account window is available.
class AccountWindowOpeners {
public:
  virtual ~AccountWindowOpeners() = default;

  virtual void ShowZCLoginWindowController() = 0;
  virtual void ShowZCLoginWindowControllerWithEmail_andDomainUrl(const QString &email,
                                                                 const QString &domain) = 0;
  virtual void DismissZCLoginWindowController() = 0;
  virtual void showNewSignupWindowController() = 0;
  virtual void DismissSignUpController() = 0;
  virtual void showExistingUserWindowControllerWithName_andEmail_domainUrl_andType(
      const QString &name, const QString &email, const QString &domain, int type) = 0;
  virtual void ExistingUserWindowController() = 0;
  virtual void ShowResetPasswordWindow() = 0;
  virtual void DismissResetPasswordWindow() = 0;
  virtual void ShowForgotPasswordWindowWithName(const QString &email) = 0;
  virtual void DismissForgotPasswordWindow() = 0;
  virtual void ShowWebWindowControllerWithURl_State(const QUrl &url, int state) = 0;
  virtual void CloseWebWindowController() = 0;
};
