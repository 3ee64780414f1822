#pragma once

#include "app/capture/PasswordKeyring.h"
#include "appcore/AccountService.h"
#include "appcore/AccountWindowOpeners.h"

#include <QPointer>

class AccountWindows;

// The shell's view of the hosted-service client: the session, the saved
// server and the two requests queued at launch,
// answered by the service provider.
class ProviderAccountService : public AccountService {
public:
  QString GetZelcorSessionID() const override;
  QString GetServerURL() const override;
  void getUserPromotData() override;
  void getFileList() override;
};

// The account password in the keyring entry the service provider keeps
// (one entry for the whole program, whatever service and key the caller
// names); the provider also moves a password an older version left in the
// app cache.
class ProviderPasswordKeyring : public PasswordKeyring {
public:
  std::optional<QString> read(const QString &service, const QString &key) override;
  bool write(const QString &service, const QString &key, const QString &secret) override;
  bool remove(const QString &service, const QString &key) override;
};

// The application object's account-window operations, forwarded to the
// service client's account windows, operation for operation.
class AccountWindowsAdapter : public AccountWindowOpeners {
public:
  explicit AccountWindowsAdapter(AccountWindows *windows) : windows_(windows) {}

  void ShowZCLoginWindowController() override;
  void ShowZCLoginWindowControllerWithEmail_andDomainUrl(const QString &email,
                                                         const QString &domain) override;
  void DismissZCLoginWindowController() override;
  void showNewSignupWindowController() override;
  void DismissSignUpController() override;
  void showExistingUserWindowControllerWithName_andEmail_domainUrl_andType(const QString &name,
                                                                           const QString &email,
                                                                           const QString &domain,
                                                                           int type) override;
  void ExistingUserWindowController() override;
  void ShowResetPasswordWindow() override;
  void DismissResetPasswordWindow() override;
  void ShowForgotPasswordWindowWithName(const QString &email) override;
  void DismissForgotPasswordWindow() override;
  void ShowWebWindowControllerWithURl_State(const QUrl &url, int state) override;
  void CloseWebWindowController() override;

private:
  QPointer<AccountWindows> windows_;
};
