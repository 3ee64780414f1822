#pragma once

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// What the account windows need of the hosted-service client and of the
// application object: stored account values, the operation starters, the
// provider's message alert, reachability and the stored password. The
// windows learn every outcome from named notifications on the default
// centre ("ZC_LOGIN_RESPONSE", "GET_DOMAIN", ...); this interface only
// starts things and reads or writes stored values.
//
// The shared instance forwards to the service provider; tests install a
// recording one with setShared().
class AccountClient {
public:
  virtual ~AccountClient() = default;

  static AccountClient &shared();
  // Replaces the shared client; nullptr restores the default.
  static void setShared(std::unique_ptr<AccountClient> client);

  // Stored account values (user defaults and the app cache).
  virtual QString serverURL() = 0;
  virtual void setServerURL(const QString &domain) = 0;
  virtual QString userID() = 0;
  virtual void setUserID(const QString &id) = 0;
  virtual QString appCacheValue(const QString &key) = 0; // empty when absent
  virtual void setAppCacheValue(const QString &key, const QString &value) = 0;
  virtual void saveStore() = 0;
  virtual bool manualLogoutStatus() = 0;
  virtual void setManualLogoutStatus(bool manual) = 0;
  virtual bool firstTimeLogin() = 0;
  virtual QString sessionID() = 0;

  // Operation starters. login() takes the password as typed; the client
  // encrypts it for the request.
  virtual void getDomainWithEmail(const QString &email) = 0;
  virtual void login(const QString &userId, const QString &password) = 0;
  virtual void signUp(const QString &email, const QString &domain, const QString &name) = 0;
  virtual void signUpWithEmail(const QString &email) = 0;
  virtual void forgotPassword(const QString &email, int iteration) = 0;
  virtual void changePassword(const QString &newPasswordBase64,
                              const QString &oldPasswordBase64) = 0;
  virtual void getUserPromotData() = 0;

  // The provider's message alert ("Ok" button, the product name as title).
  virtual void showError(const QString &message) = 0;

  virtual bool isReachable() = 0;

  // The account password kept in the desktop keyring between launches.
  virtual std::optional<QString> storedPassword() = 0;
  virtual void storePassword(const QString &password) = 0;
  virtual void forgetStoredPassword() = 0;

  // Settings: the product web domain under which every tenant lives, and
  // the pages linked from the sign-up window.
  virtual QString productWebDomain() = 0;
  virtual QUrl termsOfServiceUrl() = 0;
  virtual QUrl privacyPolicyUrl() = 0;

  // The password of the sign-in made in this run, kept in memory only by
  // the service provider, so that the forced password change and a silent
  // sign-in can use it when remember me is off and nothing is in the keyring.
  QString sessionPassword() const;
  void setSessionPassword(const QString &password);
  // The session password, else the one in the keyring.
  QString currentPassword() {
    const QString session = sessionPassword();
    if (!session.isEmpty())
      return session;
    return storedPassword().value_or(QString());
  }
};
