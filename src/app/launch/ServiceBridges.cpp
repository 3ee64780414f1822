/*
 * Passes calls from the program's account, password and account-window interfaces on to the
 * service client, so that callers need not know it. The first two classes keep no state: each call
 * asks korvelService() again, and an absent text value becomes an empty string. The window adapter
 * holds a guarded pointer instead and does nothing once its target is gone.
 */
#include "app/launch/ServiceBridges.h"

#include "service/KorvelServiceProvider.h"
#include "service/windows/AccountWindows.h"

QString ProviderAccountService::GetZelcorSessionID() const {
  return korvelService()->GetZelcorSessionID().value_or(QString());
}
QString ProviderAccountService::GetServerURL() const {
  return korvelService()->GetServerURL().value_or(QString());
}
void ProviderAccountService::getUserPromotData() {
  korvelService()->getUserPromotData();
}
void ProviderAccountService::getFileList() {
  korvelService()->getFileList();
}

// Both name arguments are ignored, so two different keys give the same password. An empty optional
// is handed on as it is, which lets the caller tell a missing password from an empty one.
std::optional<QString> ProviderPasswordKeyring::read(const QString &, const QString &) {
  return korvelService()->GetStoredPassword();
}
bool ProviderPasswordKeyring::write(const QString &, const QString &, const QString &secret) {
  return korvelService()->SetStoredPassword(secret);
}
// Removal goes through the same setter as write(), with std::nullopt in place of a text; the
// result is that setter's own.
bool ProviderPasswordKeyring::remove(const QString &, const QString &) {
  return korvelService()->SetStoredPassword(std::nullopt);
}

// The QPointer turns null when the windows object is destroyed, so this check, repeated in each
// forwarder below, covers both that case and an adapter built with null.
void AccountWindowsAdapter::ShowZCLoginWindowController() {
  if (windows_)
    windows_->ShowZCLoginWindowController();
}
void AccountWindowsAdapter::ShowZCLoginWindowControllerWithEmail_andDomainUrl(
    const QString &email, const QString &domain) {
  if (windows_)
    windows_->ShowZCLoginWindowControllerWithEmail_andDomainUrl(email, domain);
}
void AccountWindowsAdapter::DismissZCLoginWindowController() {
  if (windows_)
    windows_->DismissZCLoginWindowController();
}
void AccountWindowsAdapter::showNewSignupWindowController() {
  if (windows_)
    windows_->showNewSignupWindowController();
}
void AccountWindowsAdapter::DismissSignUpController() {
  if (windows_)
    windows_->DismissSignUpController();
}
void AccountWindowsAdapter::showExistingUserWindowControllerWithName_andEmail_domainUrl_andType(
    const QString &name, const QString &email, const QString &domain, int type) {
  if (windows_)
    windows_->showExistingUserWindowControllerWithName_andEmail_domainUrl_andType(name, email,
                                                                                  domain, type);
}
void AccountWindowsAdapter::ExistingUserWindowController() {
  if (windows_)
    windows_->ExistingUserWindowController();
}
void AccountWindowsAdapter::ShowResetPasswordWindow() {
  if (windows_)
    windows_->ShowResetPasswordWindow();
}
void AccountWindowsAdapter::DismissResetPasswordWindow() {
  if (windows_)
    windows_->DismissResetPasswordWindow();
}
void AccountWindowsAdapter::ShowForgotPasswordWindowWithName(const QString &email) {
  if (windows_)
    windows_->ShowForgotPasswordWindowWithName(email);
}
void AccountWindowsAdapter::DismissForgotPasswordWindow() {
  if (windows_)
    windows_->DismissForgotPasswordWindow();
}
// The interface carries a QUrl but the window is handed text, so the address is converted here
// with QUrl's default formatting.
void AccountWindowsAdapter::ShowWebWindowControllerWithURl_State(const QUrl &url, int state) {
  if (windows_)
    windows_->ShowWebWindowControllerWithURl_State(url.toString(), state);
}
void AccountWindowsAdapter::CloseWebWindowController() {
  if (windows_)
    windows_->CloseWebWindowController();
}
