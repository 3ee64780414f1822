#pragma once

#include <QString>

// What the shell needs of the hosted-service client (its service provider):
// the session, the saved server and the two
// requests queued at launch. The service client installs its provider with
// AppDelegate::setAccountService; until then StoredAccountState answers from
// the stored values.
class AccountService {
public:
  virtual ~AccountService() = default;

  virtual QString GetZelcorSessionID() const = 0; // empty when logged out
  virtual QString GetServerURL() const = 0;       // saved host, no scheme
  virtual void getUserPromotData() = 0;           // queue the account-data request
  virtual void getFileList() = 0;                 // queue the first page of the file list
};

// Reads the session and the settings where the service client stores them
// ("session_id", "DOMAIN"). It sends nothing: the two
// requests wait for the service client's KorvelServiceProvider and are only
// logged as not available.
class StoredAccountState : public AccountService {
public:
  QString GetZelcorSessionID() const override;
  QString GetServerURL() const override;
  void getUserPromotData() override;
  void getFileList() override;
};
