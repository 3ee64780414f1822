#include "service/windows/AccountClient.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QVariantMap>

namespace {

// Stands in until the service provider is bound: stored values live in the
// same user-default keys the provider uses; every starter reports that the
// service cannot be reached, so a waiting window returns to its form.
class UnboundAccountClient : public AccountClient {
public:
  QString serverURL() override { return defaults().stringForKey("DOMAIN"); }
  void setServerURL(const QString &domain) override {
    defaults().setValue("DOMAIN", domain);
    if (!domain.isEmpty())
      setAppCacheValue("DOMAIN", domain);
  }
  QString userID() override { return defaults().stringForKey("UserID"); }
  void setUserID(const QString &id) override {
    defaults().remove("UserID");
    if (!id.isEmpty()) {
      defaults().setValue("UserID", id);
      setAppCacheValue("UserID", id);
    }
  }
  QString appCacheValue(const QString &key) override { return cache_.value(key).toString(); }
  void setAppCacheValue(const QString &key, const QString &value) override {
    cache_.insert(key, value);
  }
  void saveStore() override { defaults().setValue("_setting_dict", cache_); }
  bool manualLogoutStatus() override {
    return defaults().contains("MANUAL_LOGOUT_STATUS") ? defaults().boolForKey("MANUAL_LOGOUT_STATUS")
                                                       : true;
  }
  void setManualLogoutStatus(bool manual) override {
    defaults().setValue("MANUAL_LOGOUT_STATUS", manual);
  }
  bool firstTimeLogin() override { return defaults().boolForKey("is_first_login"); }
  QString sessionID() override { return defaults().stringForKey("session_id"); }

  void getDomainWithEmail(const QString &) override { unavailable(); }
  void login(const QString &, const QString &) override { unavailable(); }
  void signUp(const QString &, const QString &, const QString &) override { unavailable(); }
  void signUpWithEmail(const QString &) override { unavailable(); }
  void forgotPassword(const QString &, int) override { unavailable(); }
  void changePassword(const QString &, const QString &) override { unavailable(); }
  void getUserPromotData() override {}
  void showError(const QString &) override {}
  bool isReachable() override { return true; }

  std::optional<QString> storedPassword() override { return std::nullopt; }
  void storePassword(const QString &) override {}
  void forgetStoredPassword() override {}

  QString productWebDomain() override {
    const QString d = defaults().stringForKey("ProductWebDomain");
    return d.isEmpty() ? QStringLiteral("korvel.com") : d;
  }
  QUrl termsOfServiceUrl() override { return QUrl(defaults().stringForKey("TermsOfServiceURL")); }
  QUrl privacyPolicyUrl() override { return QUrl(defaults().stringForKey("PrivacyPolicyURL")); }

  UnboundAccountClient() { cache_ = defaults().dictionaryForKey("_setting_dict"); }

private:
  static platform::UserDefaults &defaults() { return platform::UserDefaults::standard(); }
  static void unavailable() {
    platform::NotificationCenter::defaultCenter().post("NO_INTERNET", nullptr,
                                                       {{"success", false}});
  }
  QVariantMap cache_;
};

std::unique_ptr<AccountClient> &slot() {
  static std::unique_ptr<AccountClient> client;
  return client;
}

} // namespace

AccountClient &AccountClient::shared() {
  if (!slot())
    slot() = std::make_unique<UnboundAccountClient>();
  return *slot();
}

void AccountClient::setShared(std::unique_ptr<AccountClient> client) { slot() = std::move(client); }
