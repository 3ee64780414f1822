#pragma once

// One stand-in service per test suite for the preferences tests, with the
// service client pointed at it and trusting its CA.
#include "support/ServiceTestAccess.h"
#include "PreferencesTestSupport.h"

#include "platform/http/Tls.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceSettings.h"
#include "support/StandinServer.h"

class PreferencesStandinTest : public PreferencesTest {
protected:
  static void SetUpTestSuite() {
    testing_support::StandinOptions options;
    options.passwordKey = ServiceSettings::passwordKey();
    options.apiCredential = ServiceSettings::basicCredential();
    server = new testing_support::StandinServer(options);
    platform::UserDefaults::standard().setValue(platform::http::kCaFileSettingKey,
                                                server->caFile());
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    PreferencesTest::SetUp();
    ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
    server->clearFaults();
    server->clearRequests();
    KorvelServiceProviderTestAccess::resetSharedInstance();
    provider = KorvelServiceProvider::sharedInstance();
    provider->hooks.showErrorAlert = [this](const QString &t) { calls << "errorAlert " + t; };
    provider->hooks.showAlert = [this](const QString &t) { calls << "alert " + t; };
    auto &d = platform::UserDefaults::standard();
    d.setValue("ServiceProductAPIHost", server->host());
    d.setValue("ServiceMakerHubHost", server->host());
    d.setValue("UpdateHost", server->host());
    provider->SetServerURL(server->host());
    provider->SetZelcorSessionID(std::nullopt);
    provider->SetUserID(std::nullopt);
  }
  void TearDown() override {
    testing_support::waitUntil([&] { return provider->NoIfCallsInProgress() == 0; }, 15000);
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
