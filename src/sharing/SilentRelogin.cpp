#include "sharing/SilentRelogin.h"

#include "service/KorvelServiceProvider.h"
#include "service/windows/AccountClient.h"
#include "sharing/SharingNames.h"

SilentRelogin::SilentRelogin(QObject *parent) : QObject(parent) {}

SilentRelogin::~SilentRelogin() {
  if (token_)
    platform::NotificationCenter::defaultCenter().removeObserver(token_);
}

SilentRelogin::Start SilentRelogin::start() {
  if (token_)
    return Start::Started;
  KorvelServiceProvider *provider = KorvelServiceProvider::sharedInstance();
  const auto &reachable = provider->hooks.isReachable;
  if (reachable && !reachable())
    return Start::NoNetwork;
  const QString server = provider->GetServerURL().value_or(QString());
  const QString user = provider->GetUserID().value_or(QString());
  const QString password = AccountClient::shared().currentPassword();
  if (server.isEmpty() || user.isEmpty() || password.isEmpty())
    return Start::NoCredentials;
  token_ = platform::NotificationCenter::defaultCenter().addObserver(
      SharingNames::loginResponse(), nullptr,
      [this](const platform::Notification &n) { answered(n); }, this);
  provider->ZCLogin_Password_deviceToken_deviceUDID_implicitLogin(
      user, KorvelServiceProvider::EncryptPasswordForLogin(password), QString(), QString(), true);
  return Start::Started;
}

void SilentRelogin::answered(const platform::Notification &n) {
  platform::NotificationCenter::defaultCenter().removeObserver(std::exchange(token_, 0));
  KorvelServiceProvider::sharedInstance()->isImplicitLogin = false;
  Q_EMIT finished(n.userInfo.value(QStringLiteral("success")).toBool(),
                  n.userInfo.value(QStringLiteral("message")).toString());
}
