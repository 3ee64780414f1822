#pragma once

#include "platform/NotificationCenter.h"

#include <QDialog>
#include <QWidget>

class AccountWaitIndicator;
class QLabel;
class QLineEdit;
class QPushButton;

// A combined form: sign up with a user name and an e-mail address on one
// side, sign in with e-mail and password on the other. Its buttons only
// check what was typed and show the wait state; the answers it listens for
// give the form back.
class SignUpView : public QWidget {
  Q_OBJECT
public:
  explicit SignUpView(QWidget *parent = nullptr);
  ~SignUpView() override;

  void SignUp();
  void Login();
  void ForgotPassword();
  void CloseWindow();
  void enableSubViews(bool enabled);
  void ShowWaitIndicator() {}

  bool isBusy() const;
  QLineEdit *signUpEmailField() const { return iSignUpEmail; }
  QLineEdit *signUpUserNameField() const { return iSignUpUserName; }
  QLineEdit *loginEmailField() const { return iLoginEmail; }
  QLineEdit *loginPasswordField() const { return iLoginPassword; }
  QPushButton *signUpButton() const { return iSignUpBtn; }
  QPushButton *loginButton() const { return iLoginBtn; }
  QPushButton *forgotPasswordLink() const { return iForgotPassword; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  void SignUpResponse(const platform::Notification &n);
  void LoginResponse();
  void startWaiting();
  void stopWaiting();
  static bool acceptableEmail(const QString &text);

  QWidget *iHeaderView, *iBaseView;
  QLabel *iLogoImage;
  QLineEdit *iSignUpEmail, *iSignUpUserName, *iLoginEmail, *iLoginPassword;
  QPushButton *iSignUpBtn, *iLoginBtn, *iForgotPassword;
  AccountWaitIndicator *iWaitIndicatorView;
};

class SignUpWindowController : public QDialog {
  Q_OBJECT
public:
  explicit SignUpWindowController(QWidget *parent = nullptr);
  SignUpView *signUpView() const { return view_; }

private:
  SignUpView *view_;
};
