/*
 * Copies account fields from server answers into one shared record; missing or null values leave
 * the earlier ones in place.
 */
#include "service/UserManger.h"

namespace {
bool present(const QVariant &v) {
  return v.isValid() && !v.isNull();
}
// Accepts non-empty text only: a number or "" keeps the old field.
void takeText(const QVariantMap &m, const char *key, QString &field) {
  const QVariant v = m.value(QString::fromLatin1(key));
  if (present(v) && v.typeId() == QMetaType::QString && !v.toString().isEmpty())
    field = v.toString();
}
} // namespace

UserManger *UserManger::sharedInstance() {
  // Never deleted, so the pointer stays valid during shutdown.
  static UserManger *manager = new UserManger();
  return manager;
}

void UserManger::setUserinfo(const QVariantMap &user) {
  if (present(user.value("id")))
    currentUser->userID = user.value("id");
  takeText(user, "name", currentUser->userName);
  takeText(user, "email", currentUser->userEmail);
  takeText(user, "photo", currentUser->userImage);
}

void UserManger::setCurrentUserData(const QVariantMap &storage) {
  // Numbers are turned into text here, so 500 is kept as "500".
  if (present(storage.value("allowed_storage")))
    currentUser->allowedStorage = storage.value("allowed_storage").toString();
  if (present(storage.value("total_consumed_unit")))
    currentUser->comsumedUnit = storage.value("total_consumed_unit").toString();
}
