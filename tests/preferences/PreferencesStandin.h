#pragma once

// One stand-in service per test suite for the preferences tests, with the
// service client pointed at it and trusting its CA.
#include "PreferencesTestSupport.h"

#include "service/KorvelServiceProvider.h"
#include "support/ServiceStandin.h"
#include "support/ServiceTestAccess.h"

class PreferencesStandinTest : public PreferencesTest {
protected:
  static void SetUpTestSuite() { server = testing_support::startServiceStandin(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    PreferencesTest::SetUp();
    ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
    server->clearFaults();
    server->clearRequests();
    provider = testing_support::connectProvider(*server);
    provider->hooks.showErrorAlert = [this](const QString &t) { calls << "errorAlert " + t; };
    provider->hooks.showAlert = [this](const QString &t) { calls << "alert " + t; };
    platform::UserDefaults::standard().setValue("UpdateHost", server->host());
    provider->SetZelcorSessionID(std::nullopt);
    provider->SetUserID(std::nullopt);
  }
  void TearDown() override {
    testing_support::settleProvider();
    PreferencesTest::TearDown();
    KorvelServiceProviderTestAccess::resetSharedInstance();
  }
  // The paths the service saw, control endpoints left out.
  static QStringList seenPaths() {
    QStringList out;
    for (const auto &r : server->requests())
      out << r.path;
    return out;
  }

  static inline testing_support::StandinServer *server = nullptr;
  KorvelServiceProvider *provider = nullptr;
};
