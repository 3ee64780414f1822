#pragma once

// The hosted-service client against the stand-in service, set up once for
// every test that needs both: the stand-in started as the client expects it,
// and a fresh process-wide provider pointed at it for each test. Header-only:
// the tests that include it link the service library.
#include "platform/NotificationCenter.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceNames.h"
#include "service/ServiceSettings.h"
#include "support/ServiceTestAccess.h"
#include "support/StandinServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace testing_support {

// Starts a stand-in that expects the client's own login-password key and API
// credential, and makes the client trust its CA.
inline StandinServer *startServiceStandin(StandinOptions options = {}) {
  options.passwordKey = ServiceSettings::passwordKey();
  options.apiCredential = ServiceSettings::basicCredential();
  auto *server = new StandinServer(options);
  platform::UserDefaults::standard().setValue(settings::serviceExtraCaFile.key(), server->caFile());
  return server;
}

// A fresh process-wide provider with every service host on the stand-in and
// a request timeout that slow test machines stay under.
inline KorvelServiceProvider *connectProvider(const StandinServer &server) {
  KorvelServiceProviderTestAccess::resetSharedInstance();
  KorvelServiceProvider *p = KorvelServiceProvider::sharedInstance();
  auto &defaults = platform::UserDefaults::standard();
  defaults.setValue("ServiceProductAPIHost", server.host());
  defaults.setValue("ServiceMakerHubHost", server.host());
  defaults.setValue("ServiceRequestTimeoutSeconds", 300);
  p->SetServerURL(server.host());
  return p;
}

// Waits until the provider has no request queued or in flight.
inline bool settleProvider(int timeoutMs = 15000) {
  return waitUntil(
      [] { return KorvelServiceProvider::sharedInstance()->NoIfCallsInProgress() == 0; },
      timeoutMs);
}

// Lets the requests in flight end, then drops the provider.
inline void disconnectProvider() {
  settleProvider();
  KorvelServiceProviderTestAccess::resetSharedInstance();
}

// Signs the provider in with the password stored for silent re-login, waits
// until every request has ended and forgets the requests the stand-in saw.
inline ::testing::AssertionResult signInProvider(StandinServer &server, const QString &email,
                                                 const QString &password) {
  KorvelServiceProvider *p = KorvelServiceProvider::sharedInstance();
  p->SetUserID(email);
  if (!p->SetStoredPassword(password))
    return ::testing::AssertionFailure() << "the password was not stored";
  bool answered = false, ok = false;
  QObject context;
  platform::NotificationCenter::defaultCenter().addObserver(
      ServiceNames::kZCLoginResponse, nullptr,
      [&](const platform::Notification &n) {
        answered = true;
        ok = n.userInfo.value("success").toBool();
      },
      &context);
  p->ZCLogin_Password_deviceToken_deviceUDID_implicitLogin(
      email, KorvelServiceProvider::EncryptPasswordForLogin(password), "", "", false);
  if (!waitUntil([&] { return answered; }, 15000))
    return ::testing::AssertionFailure() << "no answer to the login";
  if (!ok)
    return ::testing::AssertionFailure() << "the login failed";
  if (!settleProvider())
    return ::testing::AssertionFailure() << "requests still running after the login";
  server.clearRequests();
  return ::testing::AssertionSuccess();
}

} // namespace testing_support

// One stand-in per test suite (started by startServiceStandin); faults and
// recorded requests are cleared before each test.
class StandinTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    testing_support::StandinOptions options;
    options.demoAccount = true;
    server = testing_support::startServiceStandin(options);
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server && server->isRunning())
        << (server ? server->errorString().toStdString() : "");
    server->clearFaults();
    server->clearRequests();
  }
  // The requests recorded on a path, oldest first.
  static QList<testing_support::RecordedRequest> requestsTo(const QString &path) {
    QList<testing_support::RecordedRequest> out;
    for (const auto &r : server->requests())
      if (r.path == path)
        out.append(r);
    return out;
  }
  static inline testing_support::StandinServer *server = nullptr;
};
