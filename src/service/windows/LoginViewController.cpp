/*
 * Asks the user to confirm a logout and, on any button but index 1, sets the manual-logout status
 * first and only then posts the notification.
 */
#include "service/windows/LoginViewController.h"

#include "platform/NotificationCenter.h"
#include "service/ServiceNames.h"
#include "service/windows/AccountAlerts.h"
#include "service/windows/AccountClient.h"
#include "service/windows/AccountStrings.h"

#include <QPointer>

void LoginViewController::Logout() {
  // The answer arrives through a callback, possibly after this controller is gone; the guarded
  // pointer is then null and the answer is dropped.
  QPointer<LoginViewController> self(this);
  AccountAlerts::question(accountText("Logout_Text"), accountText("Logout_Msg"),
                          {accountText("Yes_Text"), accountText("No_Text")}, [self](int answer) {
                            if (self)
                              self->alertEnded(answer);
                          });
}

void LoginViewController::alertEnded(int buttonIndex) {
  if (buttonIndex == 1) // "No"
    return;
  AccountClient::shared().setManualLogoutStatus(true);
  platform::NotificationCenter::defaultCenter().post(ServiceNames::kLogoutClear);
}
