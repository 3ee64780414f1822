#pragma once

#include <QDialog>
#include <QWidget>

class AccountWaitIndicator;
class QLabel;
class QLineEdit;
class QPushButton;

// A form to enter and confirm a new password. Its button starts nothing;
// the answer it listens for ("RESET_PASSWORD_RESPONSE") gives it back.
class ResetPasswordView : public QWidget {
  Q_OBJECT
public:
  explicit ResetPasswordView(QWidget *parent = nullptr);
  ~ResetPasswordView() override;

  void ResetPassword() {}
  void ChangePasswordResponse();
  void enableSubViews(bool enabled);

  bool isBusy() const;
  void showWaitIndicator(); // the wait state, as a request would start it
  QLabel *messageLabel() const { return iMessage; }
  QLabel *logoName() const { return iLogoName; }
  QLineEdit *newPasswordField() const { return iNewPassword; }
  QLineEdit *confirmPasswordField() const { return iConfirmPassword; }
  QPushButton *setPasswordButton() const { return iSetPassword; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QWidget *iHeaderView;
  QLabel *iLogoName, *iLogoImage, *iMessage;
  QLineEdit *iNewPassword, *iConfirmPassword;
  QPushButton *iSetPassword;
  AccountWaitIndicator *iWaitIndicatorView;
};

class ResetPasswordWindow : public QDialog {
  Q_OBJECT
public:
  explicit ResetPasswordWindow(QWidget *parent = nullptr);
  ResetPasswordView *resetPasswordView() const { return view_; }

private:
  ResetPasswordView *view_;
};
