#include "app/launch/ServiceBridges.h"

#include "service/KorvelServiceProvider.h"
#include "service/windows/AccountWindows.h"

namespace {
KorvelServiceProvider *service() {
  return KorvelServiceProvider::sharedInstance();
}
} // namespace

QString ProviderAccountService::GetZelcorSessionID() const {
  return service()->GetZelcorSessionID().value_or(QString());
}
QString ProviderAccountService::GetServerURL() const {
  return service()->GetServerURL().value_or(QString());
}
QVariantMap ProviderAccountService::GetPrefrenceSettings() {
  return service()->GetPrefrenceSettings();
}
void ProviderAccountService::SetPrefrenceSettings(const QVariantMap &settings) {
  service()->SetPrefrenceSettings(settings.isEmpty() ? std::nullopt
                                                     : std::optional<QVariantMap>(settings));
}
void ProviderAccountService::getUserPromotData() {
  service()->getUserPromotData();
}
void ProviderAccountService::getFileList() {
  service()->getFileList();
}

std::optional<QString> ProviderPasswordKeyring::read(const QString &, const QString &) {
  return service()->GetStoredPassword();
}
bool ProviderPasswordKeyring::write(const QString &, const QString &, const QString &secret) {
  return service()->SetStoredPassword(secret);
}
bool ProviderPasswordKeyring::remove(const QString &, const QString &) {
  return service()->SetStoredPassword(std::nullopt);
}

#define KORVEL_WINDOWS(call)                                                                       \
  do {                                                                                             \
    if (windows_)                                                                                  \
      windows_->call;                                                                              \
  } while (false)

void AccountWindowsAdapter::showLogin() {
  KORVEL_WINDOWS(ShowZCLoginWindowController());
}
void AccountWindowsAdapter::showLoginWithEmail(const QString &email, const QString &domain) {
  KORVEL_WINDOWS(ShowZCLoginWindowControllerWithEmail_andDomainUrl(email, domain));
}
void AccountWindowsAdapter::dismissLogin() {
  KORVEL_WINDOWS(DismissZCLoginWindowController());
}
void AccountWindowsAdapter::showSignUp() {
  KORVEL_WINDOWS(showNewSignupWindowController());
}
void AccountWindowsAdapter::dismissSignUp() {
  KORVEL_WINDOWS(DismissSignUpController());
}
void AccountWindowsAdapter::showExistingUser(const QString &name, const QString &email,
                                             const QString &domain, int type) {
  KORVEL_WINDOWS(showExistingUserWindowControllerWithName_andEmail_domainUrl_andType(name, email,
                                                                                     domain, type));
}
void AccountWindowsAdapter::dismissExistingUser() {
  KORVEL_WINDOWS(ExistingUserWindowController());
}
void AccountWindowsAdapter::showResetPassword() {
  KORVEL_WINDOWS(ShowResetPasswordWindow());
}
void AccountWindowsAdapter::dismissResetPassword() {
  KORVEL_WINDOWS(DismissResetPasswordWindow());
}
void AccountWindowsAdapter::showForgotPassword(const QString &email) {
  KORVEL_WINDOWS(ShowForgotPasswordWindowWithName(email));
}
void AccountWindowsAdapter::dismissForgotPassword() {
  KORVEL_WINDOWS(DismissForgotPasswordWindow());
}

#undef KORVEL_WINDOWS
