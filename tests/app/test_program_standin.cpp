// The running program end to end: the real launch with every subsystem
// connected, against the stand-in hosted service over HTTPS on loopback.
// Only the screen grabber, the hotkeys and the questions are test doubles.
#include "Fakes.h"

#include "app/launch/LaunchSteps.h"
#include "app/launch/Launcher.h"
#include "app/launch/ProgramParts.h"
#include "appcore/AppDelegate.h"
#include "appcore/menu/EditorMenus.h"
#include "drawing/SKTDocument.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "editor/CanvasWindowController.h"
#include "platform/Keychain.h"
#include "platform/NotificationCenter.h"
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
#include "ui/Logger.h"

#include <QFile>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using testing_support::waitUntil;

namespace {

const char *const kDemoEmail = "demo@korvel.localhost";
const char *const kDemoPassword = "korvel-demo-pass";

QStringList actions(const MenuItemList &items) {
  QStringList out;
  for (const auto &item : items)
    if (!item->separator)
      out << item->action;
  return out;
}

MenuItemPtr findAction(const MenuItemList &items, const QString &action) {
  for (const auto &item : items)
    if (item->action == action)
      return item;
  return nullptr;
}

class ProgramAgainstStandin : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    testing_support::StandinOptions o;
    o.demoAccount = true;
    o.demoPassword = kDemoPassword;
    o.passwordKey = ServiceSettings::passwordKey(); // the key the client encrypts with
    server = new testing_support::StandinServer(o);
    ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
    qputenv("KORVEL_SERVICE_BASE_URL", server->baseUrl().toString().toUtf8());
    qputenv("KORVEL_CA_FILE", server->caFile().toUtf8());
    platform::Keychain::setShared(std::make_unique<platform::InMemoryKeychain>());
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
    parts = std::make_unique<ProgramParts>(po);
    // Standard error stays where the test runner reads it.
    LaunchSteps::shared().registerStep("Logger::redirectConsoleLogToApplicationDirectory", nullptr);
    Launcher::Options lo;
    lo.singleInstance = false;
    lo.loginItem = false;
    lo.reachability = false;
    lo.splash = false;
    lo.popoverDelayMs = 0;
    lo.hotkeys = &hotkeys;
    lo.devices = [] { return QList<platform::CaptureDevice>{}; };
    launcher = std::make_unique<Launcher>(lo);
    launcher->applicationDidFinishLaunching();
  }
  void TearDown() override {
    app->DismissCanvasWindowController();
    app->closePopover();
    launcher.reset();
    parts.reset();
    app->setGlobalHotkeys(nullptr);
    platform::NotificationCenter::defaultCenter().removeObserver(app);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Signs the demo account in through the login window, as a user would.
  void signInThroughTheLoginWindow() {
    const MenuItemPtr login = findAction(app->currentMenuItems(), "ShowZCLoginWindowController");
    ASSERT_NE(login, nullptr) << actions(app->currentMenuItems()).join(", ").toStdString();
    app->performMenuAction(*login);
    AccountWindows *windows = parts->accountWindows();
    ASSERT_TRUE(
        waitUntil([&] { return windows->loginWindow() && windows->loginWindow()->isVisible(); }));
    LoginView *view = windows->loginWindow()->loginView();
    view->loginIdField()->setText(kDemoEmail);
    view->passwordField()->setText(kDemoPassword);
    view->domainField()->setText(server->host());
    QTest::mouseClick(view->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return app->currentMenuSet != StatusMenuSet::LoggedOut; }, 20000))
        << "still logged out; " << trace().toStdString();
  }

  // What the service saw and what the program asked, for failure messages.
  QString trace() const {
    QStringList out;
    for (const auto &r : server->requests())
      out << QStringLiteral("%1 %2 -> %3 %4")
                 .arg(r.method, r.path)
                 .arg(r.status)
                 .arg(QString::fromUtf8(r.body.left(200)));
    for (const auto &a : responder.alerts())
      out << "alert: " + a.message;
    for (const QString &path : {Logger::getConsolFilePath(), Logger::getLogFilePath()}) {
      QFile f(path);
      if (f.open(QIODevice::ReadOnly))
        out << path + ":\n" + QString::fromUtf8(f.readAll().right(3000));
    }
    return out.join("\n");
  }

  static testing_support::StandinServer *server;
  AppDelegate *app = nullptr;
  platform::FakeScreenGrabber grabber;
  FakeGlobalHotkeys hotkeys;
  platform::Presenters::TestResponder responder;
  std::unique_ptr<ProgramParts> parts;
  std::unique_ptr<Launcher> launcher;
};

testing_support::StandinServer *ProgramAgainstStandin::server = nullptr;

TEST_F(ProgramAgainstStandin, SigningInTurnsTheLoggedOutTrayMenuIntoTheLoggedInOne) {
  EXPECT_EQ(app->currentMenuSet, StatusMenuSet::LoggedOut);
  const QStringList loggedOut = actions(app->currentMenuItems());
  EXPECT_TRUE(loggedOut.contains("ShowZCLoginWindowController"));
  EXPECT_FALSE(app->hasSession());

  signInThroughTheLoginWindow();
  EXPECT_TRUE(app->hasSession());
  EXPECT_FALSE(app->sessionSource().isEmpty());
  const QStringList loggedIn = actions(app->currentMenuItems());
  EXPECT_FALSE(loggedIn.contains("ShowZCLoginWindowController"));
  EXPECT_TRUE(loggedIn.contains("FullScreenCapture")) << loggedIn.join(", ").toStdString();
  // The password went to the one keyring entry, readable through the application object.
  EXPECT_EQ(app->GetUserPassword(), kDemoPassword);
  EXPECT_EQ(KorvelServiceProvider::sharedInstance()->GetStoredPassword().value_or(QString()),
            kDemoPassword);
}

TEST_F(ProgramAgainstStandin, FullScreenHotkeyOpensTheEditorAndASecondCaptureAsksFirst) {
  signInThroughTheLoginWindow();
  const quint32 fullScreen = 2;
  QImage first(320, 200, QImage::Format_RGB32);
  first.fill(Qt::darkCyan);
  grabber.answers << first;
  hotkeys.press(fullScreen);
  ASSERT_TRUE(waitUntil([&] { return app->GetCanvas() != nullptr; }));
  auto *editor = dynamic_cast<CanvasWindowController *>(app->GetCanvas());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(app->canvasWindow(), editor);
  EXPECT_TRUE(app->isCanvasLoaded);
  EXPECT_TRUE(editor->window()->isVisible());
  EXPECT_EQ(editor->getCurrentImage().size().width(), 320);

  // The capture is unsaved: a second capture asks, "Cancel" keeps it.
  responder.answerAlert(1); // "Cancel"
  hotkeys.press(fullScreen);
  ASSERT_TRUE(waitUntil([&] { return responder.alerts().size() == 1; }));
  EXPECT_EQ(responder.alerts().first().message, "Do you want to save your capture to Korvel?");
  ASSERT_TRUE(waitUntil([&] { return !app->isAlertLoaded; }));
  EXPECT_EQ(app->GetCanvas(), static_cast<EditorWindow *>(editor));
  EXPECT_EQ(grabber.fullScreenGrabs, 1);

  // "Don't save" replaces it with the new capture.
  QImage second(200, 120, QImage::Format_RGB32);
  second.fill(Qt::darkRed);
  grabber.answers << second;
  responder.answerAlert(2); // "Don't save"
  hotkeys.press(fullScreen);
  ASSERT_TRUE(waitUntil([&] { return grabber.fullScreenGrabs == 2 && app->GetCanvas(); }));
  EXPECT_EQ(responder.alerts().size(), 2);
  auto *replaced = dynamic_cast<CanvasWindowController *>(app->GetCanvas());
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->getCurrentImage().width(), 200);

  // One dismissal: the application object lets go and the road sees it at once.
  app->DismissCanvasWindowController();
  EXPECT_EQ(app->GetCanvas(), nullptr);
  EXPECT_EQ(app->canvasWindow(), nullptr);
  EXPECT_FALSE(app->isCanvasLoaded);
}

TEST_F(ProgramAgainstStandin, RegionHotkeyOpensTheEditorWithItsToolbarAndItsToolsDraw) {
  signInThroughTheLoginWindow();
  const quint32 region = 1;
  QImage capture(640, 400, QImage::Format_RGB32);
  capture.fill(QColor(230, 235, 240));
  grabber.answers << capture;
  hotkeys.press(region);
  ASSERT_TRUE(waitUntil([&] { return app->GetCanvas() != nullptr; }));
  auto *editor = dynamic_cast<CanvasWindowController *>(app->GetCanvas());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(grabber.regionSelections, 1);
  QWidget *window = editor->window();
  ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
  // The real editor: its toolbar with glyph icons over the capture.
  const EditorViews &v = editor->views();
  ASSERT_NE(v.iToolBar, nullptr);
  EXPECT_TRUE(v.iToolBar->isVisible());
  for (QToolButton *b : v.toolButtons()) {
    EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
  }
  EXPECT_EQ(editor->graphicView()->image(), capture);
  // The arrow is the default tool; a drag on the canvas draws one, and the
  // Edit menu's Undo follows.
  ASSERT_TRUE(waitUntil([&] { return editor->lastSelectedGraphicString() == "DrawArrow:"; }));
  SKTGraphicView *canvas = editor->graphicView();
  QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(canvas, QPoint(200, 150));
  QTest::mouseMove(canvas, QPoint(300, 200));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(300, 200));
  ASSERT_TRUE(waitUntil([&] { return editor->document()->graphics().size() == 1; }));
  EXPECT_EQ(editor->document()->graphics()[0]->className(), "SKTArrow");
  EXPECT_FALSE(editor->isSaved());
  EXPECT_TRUE(app->editorMenuBar()->editItemEnabled(2)) << "Undo";
  editor->setIsSaved(true);
  app->DismissCanvasWindowController();
}

} // namespace
