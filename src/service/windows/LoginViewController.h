#pragma once

#include <QObject>

// The logout confirmation: asks, and on any answer but "No" marks the
// logout as the user's own and posts "LOGOUTCLEAR".
class LoginViewController : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  void Logout();
  void alertEnded(int buttonIndex);
};
