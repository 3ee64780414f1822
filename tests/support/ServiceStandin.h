#pragma once

// One stand-in service per test suite, trusted through its CA file; faults
// and recorded requests are cleared before each test.
#include "platform/UserDefaults.h"
#include "platform/http/Tls.h"
#include "service/ServiceSettings.h"
#include "support/StandinServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

class StandinTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    testing_support::StandinOptions options;
    options.demoAccount = true;
    // The client's own settings: the login-password key and the API credential.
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
