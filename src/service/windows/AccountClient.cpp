/*
 * Backs the account windows' client interface with the service provider singleton. Calls on
 * AccountClient::shared() reach a lazily created ProviderAccountClient, which keeps no state of
 * its own and translates each call into the provider's own terms, turning absent values into empty
 * strings on the way out. Tests can put another client in the same slot, but the session password
 * bypasses the slot and goes to the provider directly.
 */
#include "service/windows/AccountClient.h"

#include "platform/NotificationCenter.h"
#include "platform/Settings.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceSettings.h"

#include <QVariantMap>

namespace {

// The account windows' side of the service provider.
class ProviderAccountClient : public AccountClient {
public:
  QString serverURL() override { return p()->GetServerURL().value_or(QString()); }
  void setServerURL(const QString &domain) override { p()->SetServerURL(domain); }
  QString userID() override { return p()->GetUserID().value_or(QString()); }
  void setUserID(const QString &id) override {
    // An empty id is stored as no id at all; userID() turns that absence back into an empty
    // string, so callers only deal with empty or not.
    p()->SetUserID(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
  }
  QString appCacheValue(const QString &key) override {
    return p()->GetAppCache().value(key).toString();
  }
  void setAppCacheValue(const QString &key, const QString &value) override {
    // The provider takes the value first and the key second, the reverse of this method's own
    // order.
    p()->UpdateOrAddStringElementToAppCache_withKey(value, key);
  }
  void saveStore() override { p()->SaveStore(); }
  bool manualLogoutStatus() override { return p()->GetManualLogoutStatus(); }
  void setManualLogoutStatus(bool manual) override { p()->SetManualLogoutStatus(manual); }
  bool firstTimeLogin() override { return p()->getFirstTimeLogin(); }
  QString sessionID() override { return p()->GetZelcorSessionID().value_or(QString()); }

  void getDomainWithEmail(const QString &email) override { p()->getDomainWithEmail(email); }
  void login(const QString &userId, const QString &password) override {
    // The typed password is encrypted here, so callers must pass it plain or it would be encrypted
    // twice. The two device arguments go out empty, and the login is marked as not implicit.
    p()->ZCLogin_Password_deviceToken_deviceUDID_implicitLogin(
        userId, KorvelServiceProvider::EncryptPasswordForLogin(password), QString(), QString(),
        false);
  }
  void signUp(const QString &email, const QString &domain, const QString &name) override {
    p()->SignUpWithEmailAndDomain_domain_andName(email, domain, name);
  }
  void signUpWithEmail(const QString &email) override { p()->SignUp(email); }
  void forgotPassword(const QString &email, int iteration) override {
    p()->ForgotPassword_andIteration(email, iteration);
  }
  void changePassword(const QString &newPassword, const QString &oldPassword) override {
    p()->changePasswordWithNewPassword_andOldPassword(newPassword, oldPassword);
  }
  void getUserPromotData() override { p()->getUserPromotData(); }
  void showError(const QString &message) override { p()->ShowError(message); }
  bool isReachable() override {
    const auto &hook = p()->hooks.isReachable;
    // With no reachability hook set, the service counts as reachable, so a missing hook doesn't
    // stop the windows from trying a request.
    return hook ? hook() : true;
  }

  std::optional<QString> storedPassword() override { return p()->GetStoredPassword(); }
  void storePassword(const QString &password) override { p()->SetStoredPassword(password); }
  void forgetStoredPassword() override { p()->SetStoredPassword(std::nullopt); }

  QString productWebDomain() override { return ServiceSettings::productWebDomain(); }
  QUrl termsOfServiceUrl() override { return QUrl(settings::termsOfServiceUrl.get()); }
  QUrl privacyPolicyUrl() override { return QUrl(settings::privacyPolicyUrl.get()); }

private:
  static KorvelServiceProvider *p() { return KorvelServiceProvider::sharedInstance(); }
};

std::unique_ptr<AccountClient> &slot() {
  // A function-local static is built on first use, so shared() and setShared() work whatever the
  // initialization order of other static objects.
  static std::unique_ptr<AccountClient> client;
  return client;
}

} // namespace

AccountClient &AccountClient::shared() {
  // The slot is empty on first use and again after setShared(nullptr); both cases create the
  // provider-backed client here.
  if (!slot())
    slot() = std::make_unique<ProviderAccountClient>();
  return *slot();
}

void AccountClient::setShared(std::unique_ptr<AccountClient> client) {
  // The previous client is destroyed here, so a reference obtained earlier from shared() must not
  // be used afterwards.
  slot() = std::move(client);
}

QString AccountClient::sessionPassword() const {
  // Not virtual: a client installed by a test still shares the provider's session password.
  return KorvelServiceProvider::sharedInstance()->GetSessionPassword();
}

void AccountClient::setSessionPassword(const QString &password) {
  KorvelServiceProvider::sharedInstance()->SetSessionPassword(password);
}
