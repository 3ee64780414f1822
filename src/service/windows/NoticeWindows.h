#pragma once

#include <QDialog>
#include <QWidget>

class QLabel;
class QPushButton;

// The notice after a sign-up reply: type 0, the e-mail is already
// registered (Login and Forgot Password); type 1, a confirmation e-mail was
// sent (Login only).
class ExistingUserView : public QWidget {
  Q_OBJECT
public:
  explicit ExistingUserView(QWidget *parent = nullptr);

  void setName_email_domainUrl_andAlertType(const QString &name, const QString &email,
                                            const QString &domain, int type);
  void loginClicked();
  void forgotPasswordClicked();

  QLabel *nameText() const { return nameLabel; }
  QLabel *messageText() const { return messageLable; }
  QPushButton *loginButtonWidget() const { return loginButton; }
  QPushButton *forgotButtonWidget() const { return forgotPasswordButton; }
  QString email() const { return email_; }
  QString domainUrl() const { return domainUrl_; }
  int alertType() const { return alertType_; }

private:
  QLabel *nameLabel, *messageLable;
  QPushButton *forgotPasswordButton, *loginButton;
  QWidget *bottomView;
  QString userName_, email_, domainUrl_;
  int alertType_ = -1;
};

class ExistingUserAlertWindow : public QDialog {
  Q_OBJECT
public:
  explicit ExistingUserAlertWindow(QWidget *parent = nullptr);
  ExistingUserView *existingUserView() const { return view_; }

private:
  ExistingUserView *view_;
};

// The small text panel under the tray icon. A click closes it and, while
// nobody is signed in, opens the login window.
class ReadyToUseController : public QWidget {
  Q_OBJECT
public:
  explicit ReadyToUseController(const QString &instructionText, QWidget *parent = nullptr);

  QString instructionText() const { return instructionText_; }
  void didClickPopOver();
  // The panel width for a text: 203 up to 50 characters, else 320.
  static int panelWidthFor(const QString &text);

protected:
  void mousePressEvent(QMouseEvent *event) override;

private:
  QString instructionText_;
  QLabel *instructionTextField;
};

// The OK-only notice window.
class AlertView : public QWidget {
  Q_OBJECT
public:
  explicit AlertView(QWidget *parent = nullptr);
  void SetInfoString(const QString &text);
  QString infoString() const;
  QPushButton *okButton() const { return iOkButton; }

private:
  QLabel *iInfoLabel, *iImageView;
  QPushButton *iOkButton;
};

class AlertWindowController : public QDialog {
  Q_OBJECT
public:
  explicit AlertWindowController(QWidget *parent = nullptr);
  void SetInfoString(const QString &text) { view_->SetInfoString(text); }
  AlertView *alertView() const { return view_; }

private:
  AlertView *view_;
};
