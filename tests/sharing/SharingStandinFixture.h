#pragma once

// A signed-in account on the stand-in service for the share and compose
// window tests; alerts of the windows are answered by a test responder.
#include "ShareTestSupport.h"
#include "support/InMemoryKeychain.h"
#include "support/ServiceStandin.h"
#include "support/ServiceTestAccess.h"
#include "support/TestResponder.h"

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
    p = testing_support::connectProvider(*server);
    p->hooks.showErrorAlert = [this](const QString &t) { errorAlerts << t; };
    p->hooks.showAlert = [this](const QString &t) { alerts << t; };
    p->hooks.logoutUser = [this] { ++logouts; };
    userId = server->addUser(kEmail, kPassword, "demo", "Sam");
    ASSERT_GT(userId, 0);
    signIn();
  }
  void TearDown() override {
    testing_support::settleProvider();
    auto *manager = AttachmentUploadManager::SharedInstance();
    while (!manager->iUploadItems().isEmpty())
      manager->cancelUploadItem();
    testing_support::disconnectProvider();
    platform::Keychain::setShared(nullptr);
  }
  void signIn() { ASSERT_TRUE(testing_support::signInProvider(*server, kEmail, kPassword)); }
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
