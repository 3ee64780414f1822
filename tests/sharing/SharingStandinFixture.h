#pragma once

// A signed-in account on the stand-in service for the share and compose
// window tests; alerts of the windows are answered by a test responder.
#include "support/TestResponder.h"
#include "support/InMemoryKeychain.h"
#include "support/ServiceTestAccess.h"
#include "ShareTestSupport.h"
#include "service/StandinFixture.h"

#include "platform/Keychain.h"
#include "platform/Presenters.h"
#include "service/KorvelServiceProvider.h"
#include "service/upload/AttachmentUploadManager.h"
#include "service/windows/AccountClient.h"

#include <QTemporaryDir>

class SharingStandin : public StandinTest {
protected:
  static inline const QString kEmail = QStringLiteral("sam@korvel.localhost");
  static inline const QString kPassword = QStringLiteral("Sam-pass-1");

  void SetUp() override {
    StandinTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    platform::Keychain::setShared(std::make_unique<platform::InMemoryKeychain>());
    AccountClient::shared().setSessionPassword(QString());
    KorvelServiceProviderTestAccess::resetSharedInstance();
    p = KorvelServiceProvider::sharedInstance();
    p->hooks.showErrorAlert = [this](const QString &t) { errorAlerts << t; };
    p->hooks.showAlert = [this](const QString &t) { alerts << t; };
    p->hooks.logoutUser = [this] { ++logouts; };
    auto &defaults = platform::UserDefaults::standard();
    defaults.setValue("ServiceProductAPIHost", server->host());
    defaults.setValue("ServiceMakerHubHost", server->host());
    defaults.setValue("ServiceRequestTimeoutSeconds", 300);
    p->SetServerURL(server->host());
    userId = server->addUser(kEmail, kPassword, "demo", "Sam");
    ASSERT_GT(userId, 0);
    signIn();
  }
  void TearDown() override {
    testing_support::waitUntil([&] { return p->NoIfCallsInProgress() == 0; }, 15000);
    auto *manager = AttachmentUploadManager::SharedInstance();
    while (!manager->iUploadItems().isEmpty())
      manager->cancelUploadItem();
    KorvelServiceProviderTestAccess::resetSharedInstance();
    platform::Keychain::setShared(nullptr);
  }
  void signIn() {
    p->SetUserID(kEmail);
    ASSERT_TRUE(p->SetStoredPassword(kPassword));
    share_test::Notes notes({"ZC_LOGIN_RESPONSE"});
    p->ZCLogin_Password_deviceToken_deviceUDID_implicitLogin(
        kEmail, KorvelServiceProvider::EncryptPasswordForLogin(kPassword), "", "", false);
    ASSERT_TRUE(notes.waitFor("ZC_LOGIN_RESPONSE"));
    ASSERT_TRUE(notes.last("ZC_LOGIN_RESPONSE").value("success").toBool());
    ASSERT_TRUE(testing_support::waitUntil([&] { return p->NoIfCallsInProgress() == 0; }, 15000));
    server->clearRequests();
  }
  // The parts of the uploads the service received, oldest first.
  QStringList uploadedNames() const {
    QStringList names;
    for (const auto &r : requestsTo("/fu"))
      for (const auto &part : r.parts)
        names << part.toObject().value("filename").toString();
    return names;
  }
  // The bytes the service keeps for a file.
  QByteArray storedContent(qint64 fileId) const {
    return share_test::readAll(server->dataDir() + QStringLiteral("/blobs/%1/content").arg(fileId));
  }
  // A delay that lets the request go on: used to skip the next request.
  static testing_support::Fault passThrough(int delayMs = 1) {
    testing_support::Fault f;
    f.delayMs = delayMs;
    return f;
  }

  QTemporaryDir dir;
  platform::Presenters::TestResponder responder;
  KorvelServiceProvider *p = nullptr;
  qint64 userId = 0;
  QStringList errorAlerts, alerts;
  int logouts = 0;
};
