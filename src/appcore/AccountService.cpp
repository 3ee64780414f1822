/*
 * The two getters read their setting on each call and keep no copy here; the two requests end in
 * an informational log line and give the caller no result.
 */
#include "appcore/AccountService.h"

#include "platform/Settings.h"

#include <QDebug>

QString StoredAccountState::GetZelcorSessionID() const {
  return settings::sessionId.get();
}

QString StoredAccountState::GetServerURL() const {
  return settings::domain.get();
}

void StoredAccountState::getUserPromotData() {
  qInfo("Account data not requested: the hosted-service client (KorvelServiceProvider) is "
        "not installed in this build.");
}

void StoredAccountState::getFileList() {
  qInfo("File list not requested: the hosted-service client (KorvelServiceProvider) is not "
        "installed in this build.");
}
