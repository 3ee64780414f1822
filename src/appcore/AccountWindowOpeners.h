#pragma once

#include <QString>

// The account windows (log-in, sign-up, password, existing-user notice) as
// the application object reaches them. The service client's window hub
// implements this through an adapter the program installs at start-up
// (AppDelegate::setAccountWindows); until then the application object
// falls back on the window hub's registry.
class AccountWindowOpeners {
public:
  virtual ~AccountWindowOpeners() = default;

  virtual void showLogin() = 0;
  virtual void showLoginWithEmail(const QString &email, const QString &domain) = 0;
  virtual void dismissLogin() = 0;
  virtual void showSignUp() = 0;
  virtual void dismissSignUp() = 0;
  virtual void showExistingUser(const QString &name, const QString &email, const QString &domain,
                                int type) = 0;
  virtual void dismissExistingUser() = 0;
  virtual void showResetPassword() = 0;
  virtual void dismissResetPassword() = 0;
  virtual void showForgotPassword(const QString &email) = 0;
  virtual void dismissForgotPassword() = 0;
};
