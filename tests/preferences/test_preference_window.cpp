// The Preferences window against the stand-in service: what it shows, what
// it stores at once, its confirmations, the log-in answer, the update area,
// and that opening it never sends the stored password.
#include "PreferencesStandin.h"

#include "appcore/AppDelegate.h"
#include "preferences/HotkeyPreferences.h"
#include "preferences/PreferenceWindowController.h"
#include "preferences/PreferencesParts.h"
#include "service/UserManger.h"
#include "ui/CustomActivityIndicator.h"
#include "ui/IABarIndicator.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

const QString kEmail = QStringLiteral("ann@korvel.test");
const QString kPassword = QStringLiteral("s3cret-pw");

// Logs Ann in on both sides before each test: the server knows the user and the session, and the
// provider holds that session, her name and her password. Tests can then open the window as a
// returning user would find it, without going through a log-in.
class PreferenceWindowTest : public PreferencesStandinTest {
protected:
  void SetUp() override {
    // The base class goes first because the server and provider used below come from it. The user
    // is then added before a session is created for that e-mail.
    PreferencesStandinTest::SetUp();
    server->addUser(kEmail, kPassword, "demo", "Ann");
    provider->SetZelcorSessionID(server->createSession(kEmail));
    provider->SetUserID(kEmail);
    provider->SetUserName(QStringLiteral("Ann"));
    ASSERT_TRUE(provider->SetStoredPassword(kPassword));
    // These starting values matter to the form test, which expects them in the check boxes and
    // then expects each one inverted: 1, 0, 1 becomes 0, 1, 0.
    provider->SetPrefrenceSettings(
        QVariantMap{{"LogInfoKey", 1}, {"IncludeInfoKey", 0}, {"AutoCopyClipboardKey", 1}});
    SingleUser *u = UserManger::sharedInstance()->getCurrentuser();
    // The current user belongs to a shared manager and outlives a single test, so figures left by
    // an earlier one are wiped. The opening test depends on this, because it waits for the storage
    // text to change from its placeholder.
    u->allowedStorage.clear();
    u->comsumedUnit.clear();
    app = AppDelegate::getAppDelegate();
    app->isReachable = true;
    QCoreApplication::setApplicationVersion("1.0.0");
    parts = std::make_unique<PreferencesParts>();
    // Comes last, so that the paths a test reads back are those caused by the test and not by the
    // set-up.
    server->clearRequests();
  }
  void TearDown() override {
    // The window is dismissed before the parts are released and before the base class takes down
    // what it set up, so no open window remains while these go away.
    app->dismissPreferenceWindow();
    parts.reset();
    QCoreApplication::setApplicationVersion(QString());
    PreferencesStandinTest::TearDown();
  }
  // Goes through the application delegate, as the real command does, and looks the window up in
  // the hub. The result is null when no preference window is there. After a dismissal the tests
  // call this again instead of reusing the earlier view.
  PreferenceView *open() {
    app->ShowPreferencesWindow();
    auto *w = qobject_cast<PreferenceWindowController *>(app->window(HubWindow::Preferences));
    return w ? w->view() : nullptr;
  }
  // Polls the provider's count of running calls for up to 15 seconds and returns false on a
  // timeout, hence the ASSERT_TRUE around it. Tests that set figures or inspect requests wait here
  // first, since a late answer to the opening request could overwrite or add to them.
  bool waitIdle() {
    return testing_support::waitUntil([&] { return provider->NoIfCallsInProgress() == 0; }, 15000);
  }

  AppDelegate *app = nullptr;
  std::unique_ptr<PreferencesParts> parts;
};

TEST_F(PreferenceWindowTest, OpeningAsksForTheStorageButNeverSendsThePassword) {
  // Two rounds show that a reopened window asks again instead of relying on the first answer; this
  // is why the same path is expected twice at the end.
  for (int i = 0; i < 2; ++i) {
    PreferenceView *v = open();
    ASSERT_TRUE(v);
    // The em dash stands in the bar until the server's answer has been applied, so a changed text
    // means that the figures have arrived.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return v->storageLimit()->textToBeDrawn() != QString::fromUtf8("\u2014"); }, 15000));
    EXPECT_EQ(v->storageLimit()->textToBeDrawn(), "0.00 MB of 2 GB");
    EXPECT_FLOAT_EQ(v->storageLimit()->progressValue(), 0.0f);
    ASSERT_TRUE(waitIdle());
    app->dismissPreferenceWindow();
    settle();
  }
  // The whole list is compared, not just searched. A log-in request, or anything else sent on
  // opening, would make it longer and fail the test.
  EXPECT_EQ(seenPaths(),
            (QStringList{"/api/users/promote_korvel.json", "/api/users/promote_korvel.json"}));
}

TEST_F(PreferenceWindowTest, TheFormShowsTheAccountAndStoresEachSettingAtOnce) {
  // Set before opening, because the photo is asked for while the window is being filled.
  provider->SetUserPhoto(QStringLiteral("https://cdn.korvel.test/ann.png"));
  PreferenceView *v = open();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->nameLabel()->text(), "You are logged in as:");
  EXPECT_EQ(v->emailLabel()->text(), "Ann (ann@korvel.test)");
  EXPECT_EQ(v->domainLabel()->text(), "https://" + server->host());
  EXPECT_EQ(v->versionLabel()->text(), "Version 1.0.0");
  EXPECT_TRUE(calls.contains("photo https://cdn.korvel.test/ann.png"));
  EXPECT_TRUE(v->infoLogCheckButton()->isChecked());
  EXPECT_FALSE(v->includeInfoCheckButton()->isChecked());
  EXPECT_TRUE(v->autoCopyClipboardCheckBox()->isChecked());

  QTest::mouseClick(v->domainLabel(), Qt::LeftButton);
  EXPECT_TRUE(calls.contains("open https://" + server->host() + "/"));

  v->tabs()->setCurrentIndex(1);
  // Pairs each box with the settings key it must write, so a box wired to another box's key is
  // noticed.
  const struct {
    QCheckBox *box;
    const char *key;
  } boxes[] = {{v->includeInfoCheckButton(), "IncludeInfoKey"},
               {v->autoCopyClipboardCheckBox(), "AutoCopyClipboardKey"},
               {v->infoLogCheckButton(), "LogInfoKey"}};
  for (const auto &b : boxes) {
    // Read before the click, which inverts it. A box that was on must store 0 and one that was off
    // must store 1, at once and without the Done button.
    const bool was = b.box->isChecked();
    // The click lands four pixels from the left edge, on the box's indicator. A check box can be
    // laid out wider than its text, and a click in the middle of the widget might then miss the
    // part that reacts.
    QTest::mouseClick(b.box, Qt::LeftButton, {}, QPoint(4, b.box->height() / 2));
    EXPECT_EQ(provider->GetPrefrenceSettings().value(b.key).toLongLong(), was ? 0 : 1) << b.key;
  }
  app->dismissPreferenceWindow(); // closing keeps them
  settle();
  // Comparing the complete map also shows that no key was dropped or added on closing.
  EXPECT_EQ(provider->GetPrefrenceSettings(),
            (QVariantMap{{"LogInfoKey", 0}, {"IncludeInfoKey", 1}, {"AutoCopyClipboardKey", 0}}));

  // Without a user id the e-mail shows as empty parentheses.
  provider->SetUserID(std::nullopt);
  v = open();
  EXPECT_EQ(v->emailLabel()->text(), "Ann ()");
}

TEST_F(PreferenceWindowTest, TheStorageBarUsesBothUnits) {
  PreferenceView *v = open();
  ASSERT_TRUE(waitIdle());
  SingleUser *u = UserManger::sharedInstance()->getCurrentuser();
  // Both figures are in MB, so the expected share is 512 / 1024 = 0.5. Had the allowed figure been
  // taken as GB, the bar would be almost empty.
  u->comsumedUnit = "512 MB";
  u->allowedStorage = "1024 MB";
  v->updateStorageValue();
  EXPECT_EQ(v->storageLimit()->textToBeDrawn(), "512 MB of 1024 MB");
  EXPECT_FLOAT_EQ(v->storageLimit()->progressValue(), 0.5f);
  // An allowance of zero must leave the bar at 0 instead of dividing by it.
  u->allowedStorage = "0 GB";
  v->updateStorageValue();
  EXPECT_FLOAT_EQ(v->storageLimit()->progressValue(), 0.0f);
}

TEST_F(PreferenceWindowTest, ConfirmationsActOnlyOnYesAndNoGivesTheButtonBack) {
  PreferenceView *v = open();
  ASSERT_TRUE(v);
  const QString folder = QDir::homePath() + "/.local/share/org.korvel.Korvel";
  QDir().mkpath(folder);
  for (const char *name : {"console.log", "LogFile.txt"}) {
    QFile f(folder + "/" + name);
    f.open(QIODevice::WriteOnly);
    f.write("x");
  }

  // The answer is prepared before the question is asked and is an index into the buttons: 0 is Yes
  // and 1 is No, in the order checked further down.
  responder->answerAlert(1); // No
  QTest::mouseClick(v->clearLogsButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(QFile::exists(folder + "/console.log"));
  // Runs after the No round on the same files, so their removal can be put down to this answer
  // alone.
  responder->answerAlert(0); // Yes
  v->ClearLogs();
  settle();
  EXPECT_FALSE(QFile::exists(folder + "/console.log"));
  EXPECT_FALSE(QFile::exists(folder + "/LogFile.txt"));
  EXPECT_EQ(responder->alerts()[0].message, "Do you want to delete Korvel's log files?");
  EXPECT_EQ(responder->alerts()[0].buttons, (QStringList{"Yes", "No"}));

  responder->answerAlert(1);
  v->ResetCache();
  // Checked before settle(), which lets the prepared answer arrive. The button is therefore seen
  // disabled while the question is pending and enabled again once No has been handled.
  EXPECT_FALSE(v->clearCacheButton()->isEnabled()); // while the question is open
  settle();
  EXPECT_TRUE(v->clearCacheButton()->isEnabled());

  responder->answerAlert(1);
  v->doLogout();
  EXPECT_FALSE(v->logoutButton()->isEnabled());
  settle();
  EXPECT_TRUE(v->logoutButton()->isEnabled());
  const auto &logout = responder->alerts().last();
  EXPECT_EQ(logout.title, "Do you want to log out of Korvel?");
  EXPECT_EQ(logout.message, "You will need to log in again to capture and upload.");
  EXPECT_TRUE(calls.filter("logoutUser").isEmpty());

  responder->answerAlert(0);
  v->doLogout();
  settle();
  // The anchored pattern picks out these two entries and keeps their order: the YouTube sign-out
  // must come before the log-out.
  EXPECT_EQ(calls.filter(QRegularExpression("^(signoutYoutube|logoutUser)$")),
            (QStringList{"signoutYoutube", "logoutUser"}));
}

TEST_F(PreferenceWindowTest, ResetCacheForgetsTheAccountAndClosesTheWindow) {
  // Puts something in the store and saves it, so that the later check for the missing settings
  // entry has data to be removed.
  provider->UpdateOrAddStringElementToAppCache_withKey("x", "REMEMBER ME");
  provider->SaveStore();
  PreferenceView *v = open();
  ASSERT_TRUE(waitIdle());
  responder->answerAlert(0);
  v->ResetCache();
  settle();
  EXPECT_FALSE(provider->GetZelcorSessionID().has_value());
  // An address that is absent and one that is empty both count as forgotten here.
  EXPECT_EQ(provider->GetServerURL().value_or(QString()), "");
  EXPECT_FALSE(platform::UserDefaults::standard().contains("_setting_dict"));
  EXPECT_FALSE(provider->GetStoredPassword().has_value());
  EXPECT_EQ(app->window(HubWindow::Preferences), nullptr);
  // The recorded order is part of the rule: sign out first, then stop the upload, then remove the
  // file data.
  EXPECT_EQ(
      calls.filter(QRegularExpression("^(signoutYoutube|cancelUploadItem|removeAllFileData)$")),
      (QStringList{"signoutYoutube", "cancelUploadItem", "removeAllFileData"}));
}

TEST_F(PreferenceWindowTest, TheLogInAnswerRefreshesOrEndsTheSession) {
  PreferenceView *v = open();
  ASSERT_TRUE(waitIdle());
  provider->SetUserName(QStringLiteral("Ann B."));
  // The label is checked straight after the post, with no settle() between, so the window has to
  // handle a successful answer synchronously.
  platform::NotificationCenter::defaultCenter().post("ZC_LOGIN_RESPONSE", nullptr,
                                                     {{"success", true}});
  EXPECT_EQ(v->emailLabel()->text(), "Ann B. (ann@korvel.test)");

  // Raised beforehand so the test can show that a refused log-in clears it, besides logging out
  // and showing the server's message.
  provider->isImplicitLogin = true;
  platform::NotificationCenter::defaultCenter().post(
      "ZC_LOGIN_RESPONSE", nullptr,
      {{"success", false}, {"message", "Your account is suspended."}});
  settle();
  EXPECT_TRUE(calls.contains("logoutUser"));
  EXPECT_TRUE(alertMessages().contains("Your account is suspended."));
  EXPECT_FALSE(provider->isImplicitLogin);
}

TEST_F(PreferenceWindowTest, TheUpdateAreaAsksForTheNetworkAndShowsThePopover) {
  PreferenceView *v = open();
  ASSERT_TRUE(waitIdle());
  // Opening the window has already sent requests. They are cleared so that an empty list proves
  // the offline click sent nothing.
  server->clearRequests();
  app->isReachable = false;
  QTest::mouseClick(v->checkUpdateButton(), Qt::LeftButton);
  settle();
  ASSERT_FALSE(responder->alerts().isEmpty());
  EXPECT_EQ(responder->alerts().last().message, "No internet connection.");
  EXPECT_EQ(responder->alerts().last().title, "Korvel");
  EXPECT_TRUE(server->requests().isEmpty());

  app->isReachable = true;
  // Announces the version that SetUp gave the application, so the comparison finds nothing newer
  // and takes the up-to-date path.
  server->setVersionInfo({{"app_version", "1.0.0"}});
  v->checkForUpdate();
  // The status text and the spinner are set before the answer can arrive, so they are checked
  // ahead of the wait.
  EXPECT_EQ(v->donwloadCompletionLabel()->text(), "Checking for update.");
  EXPECT_TRUE(v->circularIndicator()->iIsAnimating());
  ASSERT_TRUE(testing_support::waitUntil([&] { return v->popover()->isVisibleTo(v); }))
      << v->donwloadCompletionLabel()->text().toStdString() << " "
      << seenPaths().join(',').toStdString();
  EXPECT_EQ(v->popover()->text(), "Korvel is up to date.");
  EXPECT_TRUE(v->donwloadCompletionLabel()->text().isEmpty());
  EXPECT_FALSE(v->circularIndicator()->iIsAnimating());
  // Nothing clicks the popover away; it has to hide by itself within the default waiting time.
  EXPECT_TRUE(testing_support::waitUntil([&] { return !v->popover()->isVisibleTo(v); }));
  server->setVersionInfo({});
}

TEST_F(PreferenceWindowTest, EveryWayOfClosingDismissesTheWindow) {
  PreferenceView *v = open();
  QTest::mouseClick(v->doneButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(app->window(HubWindow::Preferences), nullptr);

  v = open();
  // Closes the top-level window directly, bypassing the Done button, and the hub must still forget
  // it.
  v->window()->close(); // the title bar's close button
  settle();
  EXPECT_EQ(app->window(HubWindow::Preferences), nullptr);

  v = open();
  v->tabs()->setCurrentWidget(v->hotkeys());
  EXPECT_FALSE(v->doneButton()->isVisibleTo(v)); // the hotkeys tab has OK and Cancel
  QTest::mouseClick(v->hotkeys()->cancelButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(app->window(HubWindow::Preferences), nullptr);
}

} // namespace
