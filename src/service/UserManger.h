#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// The account record of the signed-in user.
class SingleUser {
public:
  QString userName;
  QString userImage;
  QVariant userID; // as the server gives it: text or number
  QString userEmail;
  QString userDomain;
  QString allowedStorage;
  QString comsumedUnit;
};

// Keeps the one account record for the whole process; fields are only ever
// overwritten by later answers.
class UserManger {
public:
  static UserManger *sharedInstance();
  SingleUser *getCurrentuser() { return currentUser.get(); }
  void setUserinfo(const QVariantMap &user);
  void setCurrentUserData(const QVariantMap &storage);

  std::unique_ptr<SingleUser> currentUser = std::make_unique<SingleUser>();
};
