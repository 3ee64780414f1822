#pragma once

// The running program against the stand-in hosted service, with its demo
// account: the fixture of the tests that walk the program end to end.
// Only the screen grabber, the hotkeys and the questions are test doubles.
#include "RunningProgram.h"

#include "platform/Keychain.h"
#include "platform/Presenters.h"
#include "platform/UserDefaults.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceSettings.h"
#include "service/windows/AccountWindows.h"
#include "support/FakeScreenGrabber.h"
#include "support/InMemoryKeychain.h"
#include "support/StandinServer.h"
#include "support/TestResponder.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

inline const char *const kDemoEmail = "demo@korvel.localhost";
inline const char *const kDemoPassword = "korvel-demo-pass";

// The stand-in with the demo account, and a keychain in memory for the
// program's saved password; the caller owns the server.
inline testing_support::StandinServer *startDemoStandin() {
  testing_support::StandinOptions o;
  o.demoAccount = true;
  o.demoPassword = kDemoPassword;
  o.passwordKey = ServiceSettings::passwordKey(); // the key the client encrypts with
  platform::Keychain::setShared(std::make_unique<platform::InMemoryKeychain>());
  return new testing_support::StandinServer(o);
}

class StandinProgram : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    server = startDemoStandin();
    ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
    qputenv("KORVEL_SERVICE_BASE_URL", server->baseUrl().toString().toUtf8());
    qputenv("KORVEL_CA_FILE", server->caFile().toUtf8());
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
    platform::Keychain::setShared(nullptr);
  }

  void SetUp() override {
    ASSERT_TRUE(server && server->isRunning());
    platform::UserDefaults::standard().setValue("isFirstTime", "NO");
    KorvelServiceProvider::sharedInstance()->SetZelcorSessionID(std::nullopt); // start logged out
    app = AppDelegate::getAppDelegate();
    ProgramParts::Options po;
    po.grabber = &grabber;
    program = std::make_unique<RunningProgram>(po);
  }
  void TearDown() override {
    // The program ends once the answers it asked for are in: a request
    // still on its way would find the stand-in gone and its worker waiting
    // on an event loop that no longer runs.
    testing_support::waitUntil(
        [] { return KorvelServiceProvider::sharedInstance()->NoIfCallsInProgress() == 0; }, 20000);
    program.reset();
  }

  // Signs the demo account in through the login window, as a user would,
  // with "remember me" on or off.
  void signInThroughTheLoginWindow(bool rememberMe = true) {
    const MenuItemPtr login = findAction(app->currentMenuItems(), "ShowZCLoginWindowController");
    ASSERT_NE(login, nullptr);
    app->performMenuAction(*login);
    AccountWindows *windows = program->parts->accountWindows();
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return windows->loginWindow() && windows->loginWindow()->isVisible(); }));
    LoginView *view = windows->loginWindow()->loginView();
    view->loginIdField()->setText(kDemoEmail);
    view->passwordField()->setText(kDemoPassword);
    view->domainField()->setText(server->host());
    if (view->rememberMeBox()->isChecked() != rememberMe)
      QTest::mouseClick(view->rememberMeBox(), Qt::LeftButton, {}, QPoint(6, 6));
    ASSERT_EQ(view->rememberMeBox()->isChecked(), rememberMe);
    QTest::mouseClick(view->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return app->currentMenuSet != StatusMenuSet::LoggedOut; }, 20000))
        << "still logged out; " << trace().toStdString();
  }

  // What the service saw, for failure messages; fixtures add their own.
  virtual QString trace() const {
    QStringList out;
    for (const auto &r : server->requests())
      out << QStringLiteral("%1 %2 -> %3").arg(r.method, r.path).arg(r.status);
    return out.join("\n");
  }

  static inline testing_support::StandinServer *server = nullptr;
  AppDelegate *app = nullptr;
  platform::FakeScreenGrabber grabber;
  platform::Presenters::TestResponder responder;
  std::unique_ptr<RunningProgram> program;
};
