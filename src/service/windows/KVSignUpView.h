/*
 * Declares the sign-up form and the dialog that holds it. The form keeps its widgets as raw
 * pointers that Qt's parent chain owns, and lends them out through accessors; replies from the
 * server come in through private handlers.
 */
#pragma once

#include "platform/NotificationCenter.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>

class AccountWaitIndicator;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The sign-up form: full name, company e-mail and company domain, with the
// terms accepted; offers three other domains when the one asked for is taken.
class KVSignUpView : public QWidget {
  Q_OBJECT
public:
  explicit KVSignUpView(QWidget *parent = nullptr);
  ~KVSignUpView() override;

  void signUpClicked();
  void didFillEmail();
  void suggestionClicked(int index);
  void termsandConditionClicked();
  void privacyPolicyClicked();
  static bool isValidDomainUrl(const QString &text);

  // True from the moment a request is sent until a reply or a lost connection hides the indicator.
  bool isBusy() const;
  bool suggestionsShown() const;
  // The texts of the buttons not hidden, in button order.
  QStringList suggestions() const;

  QLineEdit *nameField() const { return nameTextField; }
  QLineEdit *emailField() const { return emailTextField; }
  QLineEdit *domainField() const { return domainUlrTextField; }
  QCheckBox *termsBox() const { return checkButton; }
  QPushButton *signUpButtonWidget() const { return signUpButton; }
  QLabel *errorText() const { return errorLabel; }
  // i must be 0, 1 or 2; it is not checked.
  QRadioButton *suggestionButton(int i) const { return suggestionButtons_[i]; }

private:
  void signUpResponse(const platform::Notification &n);
  void noInternetConnection();
  void showSuggestions(const QStringList &names);

  QLabel *nameLabel, *emailAddressLabel, *domainUrlLabel, *errorLabel;
  QLineEdit *nameTextField, *emailTextField, *domainUlrTextField;
  QCheckBox *checkButton;
  QPushButton *termsAndConditionButton, *policyButton, *signUpButton;
  QWidget *domainView, *suggestionBox_;
  QButtonGroup *domainSuggestionGroup;
  QRadioButton *suggestionButtons_[3];
  AccountWaitIndicator *iIndicatorView;
  // True while the handler for the sign-up reply is registered.
  bool observing_ = false;
};

class KVSignUpWindowController : public QDialog {
  Q_OBJECT
public:
  explicit KVSignUpWindowController(QWidget *parent = nullptr);
  KVSignUpView *signUpView() const { return view_; }

private:
  KVSignUpView *view_;
};
