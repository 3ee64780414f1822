#pragma once

#include "platform/NotificationCenter.h"

#include <QDialog>
#include <QString>
#include <QWidget>

class AccountWaitIndicator;
class QCheckBox;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;

// The sign-in form: login id, password, company domain (revealed on
// demand or when no domain was found for the e-mail) and remember me.
class LoginView : public QWidget {
  Q_OBJECT
public:
  explicit LoginView(QWidget *parent = nullptr);
  ~LoginView() override;

  // Login button: local checks, then domain lookup or submission.
  void Login();
  // Stores id and domain and sends the login request.
  void LoginApp();
  // "Advance" link or "DOMAIN_NOT_AVAILABLE": reveals the domain row.
  void advanceButtonClicked(bool fromNotification);
  void rememberMeClicked();
  void SignUpLinkSelected();
  void ForgotPasswordLinkSelected();
  void setEmail_andDomainUrl(const QString &email, const QString &domain);
  void SetSignupCrediantials_andURL(const QString &email, const QString &domain);
  void setCredentials();
  void PopulateDomainUrl();
  void ManualLogin();
  void enableSubViews(bool enabled);

  // Form state, for the window and for tests.
  bool isBusy() const;
  bool isSubmitting() const { return submitting_; }
  double formOpacity() const;
  bool isDomainRowRevealed() const { return domainRevealed_; }
  void setRevealDurationMs(int ms) { revealDurationMs_ = ms; }

  QLineEdit *loginIdField() const { return iLoginID; }
  QLineEdit *passwordField() const { return iPassword; }
  QLineEdit *domainField() const { return iDomainURL; }
  QCheckBox *rememberMeBox() const { return iCheckBox; }
  QPushButton *loginButton() const { return iDoLogin; }
  QPushButton *signUpLink() const { return iSignUpLink; }
  QPushButton *forgotPasswordLink() const { return iForgotPassword; }
  QPushButton *advanceLink() const { return advanceButton; }
  QLabel *versionLabel() const { return iVersionLabel; }

protected:
  void mousePressEvent(QMouseEvent *event) override;

private:
  void getDomainResponse(const platform::Notification &n);
  void LoginResponse(const platform::Notification &n);
  void noInternetConnection();
  void ShowWaitIndicator();
  void observeLoginResponse();
  void restoreForm();
  void finishDomainReveal();

  QLabel *iLoginIDLabel, *iPasswordLabel, *iDomainURLLabel;
  QLabel *iLogoImageView, *iVersionLabel, *iSignupLabel;
  QLabel *iDomainImage, *iRememberImage;
  QLineEdit *iLoginID, *iPassword, *iDomainURL;
  QCheckBox *iCheckBox;
  QPushButton *iSignUpLink, *iForgotPassword, *iDoLogin, *advanceButton;
  QWidget *domainView, *loginView;
  AccountWaitIndicator *iIndicatorView;
  QGraphicsOpacityEffect *opacity_;
  QVariantAnimation *reveal_ = nullptr;

  bool observingLogin_ = false;
  bool submitting_ = false;
  bool domainRevealed_ = false;
  int revealDurationMs_ = 2000;
  // The password of the submission in flight; it reaches the keyring only
  // after the sign-in succeeded and only when remember me is on.
  QString pendingPassword_;
  QString pendingLoginId_; // the ID sent with pendingPassword_
  void forgetRememberedLogin();
};

// The login window; closing it with its close box only hides it, so the
// next opener shows the same form.
class LoginWindowController : public QDialog {
  Q_OBJECT
public:
  explicit LoginWindowController(QWidget *parent = nullptr);
  LoginView *loginView() const { return view_; }

private:
  LoginView *view_;
};
