#pragma once

#include <QString>

class CaptureController;
class PasswordKeyring;

// The account password and the end of a session. The password lives only in
// the desktop keyring, never in the preference store; a password an older
// installation left in the app cache is moved into the keyring on first
// read (plain Base64 form) or dropped (encrypted form). Logout removes the
// password and the cached account values.
class AccountSession {
public:
  static constexpr const char *kKeyringService = "org.korvel.Korvel";
  static constexpr const char *kKeyringKey = "password";

  AccountSession(CaptureController &road, PasswordKeyring *keyring)
      : road_(road), keyring_(keyring) {}

  bool setUserPassword(const QString &password);
  QString getUserPassword();
  // Schedules the logout sequence one second later.
  void logoutUser();
  // The sequence itself.
  void runLogout();

private:
  CaptureController &road_;
  PasswordKeyring *keyring_;
};
