/*
 * Declares two password forms and the dialogs that hold them. Each dialog creates its own view and
 * hands it out, so callers fill in or inspect the form through the dialog. Requests start in the
 * public methods, while the answers reach private handlers that the views subscribe themselves.
 */
#pragma once

#include "platform/NotificationCenter.h"

#include <QDialog>
#include <QWidget>

class AccountWaitIndicator;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the account's e-mail address and starts the password reset.
class ForgotPasswordView : public QWidget {
  Q_OBJECT
public:
  explicit ForgotPasswordView(QWidget *parent = nullptr);
  ~ForgotPasswordView() override;

  // Replaces the field's text; it checks nothing and sends nothing.
  void fillEmailValue(const QString &email);
  void ForgotPassword();
  void enableSubViews(bool enabled);
  // Follows the wait indicator, so it is true exactly while that is showing.
  bool isBusy() const;

  QLineEdit *emailField() const { return iEmailAddress; }
  QPushButton *sendButton() const { return iForgotPassword; }

private:
  void ForgotPasswordResponse(const platform::Notification &n);
  void noInternetConnection();

  // These are children of the view, so Qt deletes them with it and they must not be deleted by
  // hand.
  QLabel *iLogoImage, *iMessage;
  QLineEdit *iEmailAddress;
  QPushButton *iForgotPassword;
  AccountWaitIndicator *iWaitIndicatorView;
};

class ForgotPasswordWindow : public QDialog {
  Q_OBJECT
public:
  explicit ForgotPasswordWindow(QWidget *parent = nullptr);
  ForgotPasswordView *frView() const { return view_; }

private:
  ForgotPasswordView *view_;
};

// The forced password change after the first sign-in of a new account.
class NResetPasswordView : public QWidget {
  Q_OBJECT
public:
  explicit NResetPasswordView(QWidget *parent = nullptr);
  ~NResetPasswordView() override;

  void resetButtonClicked();
  void showWaitIndicator(bool show);
  bool isBusy() const;

  QLineEdit *newPasswordField() const { return nPasswordField; }
  QLineEdit *confirmField() const { return confirmPasswordField; }
  QPushButton *resetButtonWidget() const { return resetButton; }

private:
  void changePasswordComplete(const platform::Notification &n);
  void requestEnded();
  void noInternetConnection();

  QLineEdit *nPasswordField, *confirmPasswordField;
  QPushButton *resetButton;
  AccountWaitIndicator *waitIndicator;
  // Set when a change request starts and cleared when it ends. The request-result handlers do
  // nothing while it is false.
  bool waiting_ = false;
};

class NResetPassWordWindow : public QDialog {
  Q_OBJECT
public:
  explicit NResetPassWordWindow(QWidget *parent = nullptr);
  NResetPasswordView *resetView() const { return view_; }

private:
  NResetPasswordView *view_;
};
