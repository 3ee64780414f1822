/*
 * Checks the status menu on two levels. The plain tests give hotkeys, a camera list and a session
 * flag to buildStatusMenu and inspect the three item sets it returns: titles, order, enabled
 * state, tags, keys, icons and commands. The StatusMenuOnAppTest cases go through AppDelegate,
 * where refreshDevices must come first. After that, the account's session and server decide which
 * set is rendered as the QMenu. Many checks use fixed positions in the sets, and those positions
 * hold only for the two cameras of kTwoCameras.
 */
#include "Fakes.h"

#include "appcore/AppDelegate.h"
#include "appcore/menu/StatusMenuBuilder.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QSystemTrayIcon>

namespace {

// Order matters here: a camera's position in this list becomes the tag of its menu items, so the
// iPad is tag 1 and its capture runs as "startCamCapture 1". The second field supplies the name
// used in the titles.
const QList<platform::CaptureDevice> kTwoCameras{{"cam1", "FaceTime HD", "UVC Camera VendorID"},
                                                 {"cam2", "iPad", "iOS Device"}};

// Titles in order; "-" for a separator, a trailing "*" for a disabled item.
QStringList describe(const MenuItemList &items) {
  // A separator's enabled state is lost in this form, so a disabled separator and an enabled one
  // both read "-".
  QStringList out;
  for (const auto &i : items)
    out << (i->separator ? QString("-") : i->title + (i->enabled ? "" : "*"));
  return out;
}

// Records which command ran, with the tag of those that take one.
class RecordingCommands : public StatusMenuCommands {
public:
  // Calls are appended in the order they run and stay until a test clears them, so comparing the
  // whole list also catches an extra or repeated call.
  QStringList calls;
  void pasteFromClipboard() override { calls << "pasteFromClipboard"; }
  void startScreenRecording() override { calls << "startScreenRecording"; }
  void Click() override { calls << "Click"; }
  void ClickCreateGif() override { calls << "ClickCreateGif"; }
  void ClickFixedRegionCapture(int tag) override {
    // The tag follows the name after one space, for example "ClickFixedRegionCapture 2". The
    // expected strings in EveryItemRunsItsOwnCommand are built in the same form.
    calls << QString("ClickFixedRegionCapture %1").arg(tag);
  }
  void ClickCustomizeRegion() override { calls << "ClickCustomizeRegion"; }
  void FullScreenCapture() override { calls << "FullScreenCapture"; }
  void startCamCapture(int tag) override { calls << QString("startCamCapture %1").arg(tag); }
  void startCamRecoding(int tag) override { calls << QString("startCamRecoding %1").arg(tag); }
  void showShareFileWindow() override { calls << "showShareFileWindow"; }
  void onlineHistory() override { calls << "onlineHistory"; }
  void gotoWeb() override { calls << "gotoWeb"; }
  void ShowPreferencesWindow() override { calls << "ShowPreferencesWindow"; }
  void ShowReportProblem() override { calls << "ShowReportProblem"; }
  void ShowZCLoginWindowController() override { calls << "ShowZCLoginWindowController"; }
  void QuitApplication() override { calls << "QuitApplication"; }
};

// The default argument is evaluated anew on each call, so builds that pass no recorder do not
// share one. Pass one explicitly when the recorded calls are to be read afterwards.
StatusMenuSets build(bool session,
                     std::shared_ptr<RecordingCommands> c = std::make_shared<RecordingCommands>()) {
  StatusMenuInput in;
  in.hotkeys = HotKeyDictionary::factoryDefaults();
  in.devices = kTwoCameras;
  // This flag is the only input that differs between build(true) and build(false). Both return all
  // the sets, so a test can look at a logged-in set that was built without a session.
  in.hasSession = session;
  return buildStatusMenu(in, c);
}

// Every item of every set, submenus included, runs the command it is named
// after (with its own tag); only separators and the submenu holder run none.
TEST(StatusMenu, EveryItemRunsItsOwnCommand) {
  auto commands = std::make_shared<RecordingCommands>();
  const StatusMenuSets s = build(true, commands);
  // These commands take the item's tag, so their recorded text carries a number. A new command
  // with a tag has to be added here, or its expected text will lack the number.
  const QSet<QString> tagged{"ClickFixedRegionCapture", "startCamCapture", "startCamRecoding"};
  int ran = 0;
  // A std::function is used because the lambda calls itself for submenus, which it could not do
  // through an auto variable.
  std::function<void(const MenuItemList &)> walk = [&](const MenuItemList &items) {
    for (const MenuItemPtr &item : items) {
      SCOPED_TRACE(item->title.toStdString());
      // A separator has an empty submenu, so the nested walk does nothing for it; for a submenu
      // holder it visits the children.
      if (item->separator || !item->submenu.isEmpty()) {
        EXPECT_FALSE(item->run);
        walk(item->submenu);
        continue;
      }
      // A failed ASSERT returns only from the current call of the lambda: the rest of that list is
      // skipped, but the other lists are still walked.
      ASSERT_TRUE(item->run);
      // Clearing first means the comparison below demands exactly one call from this item, with
      // nothing left over from the one before.
      commands->calls.clear();
      // The item is handed to its own handler, which is how one command can serve several items
      // that differ only in their tag.
      item->run(*item);
      const QString expected = tagged.contains(item->action)
                                   ? QString("%1 %2").arg(item->action).arg(item->tag)
                                   : item->action;
      EXPECT_EQ(commands->calls, QStringList{expected});
      ++ran;
    }
  };
  for (const MenuItemList *set : {&s.korvelBLMenuArray, &s.korvelALMenuArray, &s.otherALMenuArray})
    walk(*set);
  // Guards against passing on empty sets. Without the fixed-region holder, the top levels list 15
  // + 15 + 14 = 44 commands for two cameras, so reaching 45 also needs the submenus to have been
  // walked.
  EXPECT_GE(ran, 3 * 15);
}

TEST(StatusMenu, LoggedOutSetWithTwoCameras) {
  // Without a session only Login, Report a problem and Exit stay enabled. The extra parentheses
  // around the expected list are needed because the macro would otherwise split its arguments at
  // the commas inside the braces.
  EXPECT_EQ(describe(build(false).korvelBLMenuArray),
            (QStringList{"Capture Region*",
                         "Capture Full Screen*",
                         "Capture Image from FaceTime HD*",
                         "Capture Image from iPad*",
                         "Capture with Fixed Region*",
                         "Paste Image From Clipboard*",
                         "-",
                         "Create New Movie or GIF*",
                         "-",
                         "Capture Video*",
                         "Capture Video from FaceTime HD*",
                         "Capture Video from iPad*",
                         "-",
                         "Share Files and Folders*",
                         "-",
                         "Show history*",
                         "Go To Web*",
                         "-",
                         "Login to Korvel",
                         "Report a problem",
                         "-",
                         "Exit"}));
}

TEST(StatusMenu, OwnDomainSetWithTwoCameras) {
  // Same 22 entries as the logged-out set, except that Preferences takes the place of the login
  // item and nothing is disabled.
  EXPECT_EQ(describe(build(true).korvelALMenuArray), (QStringList{"Capture Region",
                                                                  "Capture Full Screen",
                                                                  "Capture Image from FaceTime HD",
                                                                  "Capture Image from iPad",
                                                                  "Capture with Fixed Region",
                                                                  "Paste Image From Clipboard",
                                                                  "-",
                                                                  "Create New Movie or GIF",
                                                                  "-",
                                                                  "Capture Video",
                                                                  "Capture Video from FaceTime HD",
                                                                  "Capture Video from iPad",
                                                                  "-",
                                                                  "Share Files and Folders",
                                                                  "-",
                                                                  "Show history",
                                                                  "Go To Web",
                                                                  "-",
                                                                  "Preferences",
                                                                  "Report a problem",
                                                                  "-",
                                                                  "Exit"}));
}

TEST(StatusMenu, OtherServerSetWithTwoCameras) {
  // One entry shorter than the own-domain set, 21 instead of 22, because Go To Web is left out.
  EXPECT_EQ(describe(build(true).otherALMenuArray), (QStringList{"Capture Region",
                                                                 "Capture Full Screen",
                                                                 "Capture Image from FaceTime HD",
                                                                 "Capture Image from iPad",
                                                                 "Capture with Fixed Region",
                                                                 "Paste Image From Clipboard",
                                                                 "-",
                                                                 "Create New Movie or GIF",
                                                                 "-",
                                                                 "Capture Video",
                                                                 "Capture Video from FaceTime HD",
                                                                 "Capture Video from iPad",
                                                                 "-",
                                                                 "Share Files and Folders",
                                                                 "-",
                                                                 "Show history",
                                                                 "-",
                                                                 "Preferences",
                                                                 "Report a problem",
                                                                 "-",
                                                                 "Exit"}));
}

TEST(StatusMenu, WithoutCamerasTheSetsHaveTheirBaseSizes) {
  StatusMenuInput in;
  in.hotkeys = HotKeyDictionary::factoryDefaults();
  const StatusMenuSets s = buildStatusMenu(in, std::make_shared<RecordingCommands>());
  // Each camera adds one image item and one video item, so the sets of 22, 22 and 21 entries seen
  // with two cameras shrink by 4 to 18, 18 and 17.
  EXPECT_EQ(s.korvelBLMenuArray.size(), 18);
  EXPECT_EQ(s.korvelALMenuArray.size(), 18);
  EXPECT_EQ(s.otherALMenuArray.size(), 17);
  EXPECT_EQ(s.deviceMenuArray.size(), 16); // eight pairs
}

TEST(StatusMenu, KeyEquivalentsTagsActionsAndIcons) {
  const StatusMenuSets s = build(true);
  // The positions used below count separators and both cameras: 2 and 3 are the image items, 4 the
  // fixed-region holder, 10 and 11 the camera videos. Another camera would shift everything from 4
  // on.
  const auto &set = s.korvelALMenuArray;
  EXPECT_EQ(set.at(0)->action, "Click");
  EXPECT_EQ(set.at(0)->keyEquivalent, "R");
  EXPECT_EQ(set.at(0)->keyModifierMask, 0x120000);
  EXPECT_EQ(set.at(1)->keyEquivalent, "L");
  EXPECT_EQ(set.at(2)->keyEquivalent, "I"); // the same record for every camera
  EXPECT_EQ(set.at(3)->keyEquivalent, "I");
  EXPECT_EQ(set.at(2)->tag, 0);
  EXPECT_EQ(set.at(3)->tag, 1);
  EXPECT_EQ(set.at(2)->icon, "captureWebcam");
  EXPECT_EQ(set.at(3)->icon, "captureDevice"); // a phone or tablet
  EXPECT_EQ(set.at(10)->action, "startCamRecoding");
  EXPECT_EQ(set.at(10)->keyEquivalent, "W");
  EXPECT_TRUE(set.at(5)->keyEquivalent.isEmpty()); // paste has none

  const auto &fixed = set.at(4)->submenu;
  // Fatal on purpose, since the lines below index up to 5 and must not read past the end of a
  // shorter list.
  ASSERT_EQ(fixed.size(), 6);
  EXPECT_EQ(fixed.at(0)->title, "1024 x 768");
  EXPECT_EQ(fixed.at(0)->subtitle, "Center");
  // This region's tag counts from 0 while its key counts from 1: tag 3 goes with key "4".
  EXPECT_EQ(fixed.at(3)->tag, 3);
  EXPECT_EQ(fixed.at(3)->keyEquivalent, "4");
  EXPECT_EQ(fixed.at(3)->keyModifierMask, 0x180000);
  EXPECT_TRUE(fixed.at(4)->separator);
  EXPECT_EQ(fixed.at(5)->title, "Customize Region");
  EXPECT_EQ(s.korvelBLMenuArray.at(4)->submenu.size(), 6); // both items offer it
}

TEST(StatusMenu, EveryItemIconIsDrawnFromTheIconFont) {
  // The icons are glyphs of a font, so the fonts have to be registered before any icon is drawn.
  ASSERT_TRUE(FontManager::registerFonts());
  const StatusMenuSets s = build(true);
  int drawn = 0;
  for (const auto *set : {&s.korvelBLMenuArray, &s.korvelALMenuArray, &s.otherALMenuArray}) {
    for (const MenuItemPtr &item : *set) {
      if (item->separator || item->icon.isEmpty())
        continue;
      // An item stores a role, not a glyph: the role is first mapped to a font name, and an empty
      // result means that the role is unknown.
      const QString cls = FontName::forRole(item->icon);
      ASSERT_FALSE(cls.isEmpty()) << item->icon.toStdString() << " names no icon role";
      const QImage image = FontManager::icon(cls, Qt::black, QSizeF(16, 16));
      ASSERT_FALSE(image.isNull()) << item->title.toStdString() << ": " << cls.toStdString();
      // A non-null image can still be fully transparent, so the pixels are searched for one that
      // is more than half opaque (alpha above 128). Both loops stop at the first hit.
      bool inked = false;
      for (int y = 0; y < image.height() && !inked; ++y)
        for (int x = 0; x < image.width() && !inked; ++x)
          inked = qAlpha(image.pixel(x, y)) > 128;
      EXPECT_TRUE(inked) << item->title.toStdString() << " has an empty icon";
      ++drawn;
    }
  }
  // Keeps the loop from passing because most items lost their icon: the three top levels hold 16 +
  // 16 + 15 = 47 items that are not separators. Submenu items are not visited here.
  EXPECT_GT(drawn, 30);
  // The counter-check for the assertion in the loop: an unknown role really does give an empty
  // name.
  EXPECT_TRUE(FontName::forRole("no such role").isEmpty());
}

TEST(StatusMenu, ShareFilesFollowsTheSessionAtBuildTime) {
  // Position 13 is Share Files and Folders when there are two cameras.
  EXPECT_TRUE(build(true).korvelALMenuArray.at(13)->enabled);
  const StatusMenuSets out = build(false);
  EXPECT_FALSE(out.korvelALMenuArray.at(13)->enabled);
}

TEST(StatusMenu, SetChoiceByTheLastTwoLabelsOfTheServer) {
  // The session is decided first: the first row has a matching host but still gives LoggedOut.
  // After that "app.korvel.app" reduces to "korvel.app" and matches, while "korvel.example.com"
  // reduces to "example.com" and does not. A host with one label or none counts as another server.
  struct Case {
    bool session;
    const char *host;
    StatusMenuSet set;
  } cases[] = {{false, "app.korvel.app", StatusMenuSet::LoggedOut},
               {true, "app.korvel.app", StatusMenuSet::OwnDomain},
               {true, "korvel.app", StatusMenuSet::OwnDomain},
               {true, "korvel.example.com", StatusMenuSet::OtherServer},
               {true, "localhost", StatusMenuSet::OtherServer},
               {true, "", StatusMenuSet::OtherServer}};
  for (const auto &c : cases)
    EXPECT_EQ(chooseStatusMenuSet(c.session, c.host, "korvel.app"), c.set) << c.host;
}

class StatusMenuOnAppTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The defaults are shared between tests, and the rendered-menu test compares exact key texts,
    // so any value stored under this key is dropped before the delegate is used.
    platform::UserDefaults::standard().remove("k_HOT_KEYS_STORED");
    app = AppDelegate::getAppDelegate();
    app->setAccountService(&account);
    app->setGlobalHotkeys(&hotkeys);
    app->setCaptureCommands(&commands);
    app->setDeviceLister([] { return kTwoCameras; });
  }
  // The delegate is not owned by the fixture, but the fakes are its members and die with it. The
  // pointers are withdrawn here so that the delegate does not keep them beyond the test.
  void TearDown() override {
    app->setGlobalHotkeys(nullptr);
    app->setCaptureCommands(nullptr);
    app->setAccountService(nullptr);
    app->setDeviceLister({});
  }
  AppDelegate *app;
  FakeAccountService account;
  FakeGlobalHotkeys hotkeys;
  FakeCaptureCommands commands;
};

TEST_F(StatusMenuOnAppTest, EnableMenuItemsSwitchesEveryCaptureItemInEverySet) {
  app->refreshDevices();
  ASSERT_EQ(app->currentMenuSet, StatusMenuSet::LoggedOut);
  // Called while logged out, to show that this switch acts on the items directly and does not look
  // at the session.
  app->enableMenuItems(true);
  for (const auto &item : app->menuSets.korvelBLMenuArray) {
    if (!item->separator && item->title != "Go To Web") {
      EXPECT_TRUE(item->enabled) << item->title.toStdString();
    }
  }
  EXPECT_FALSE(app->menuSets.korvelBLMenuArray.at(16)->enabled); // Go To Web is never switched
  // The rendered menu follows.
  const auto actions = app->statusMenu()->actions();
  EXPECT_TRUE(actions.at(0)->isEnabled());
  app->enableMenuItems(false);
  // The actions are fetched again instead of reusing the earlier list, so the check holds whether
  // the menu was updated in place or replaced.
  EXPECT_FALSE(app->statusMenu()->actions().at(0)->isEnabled());
  // The logged-out set is the one on show, yet the items of the hidden sets are switched as well.
  EXPECT_FALSE(app->menuSets.korvelALMenuArray.at(0)->enabled);
}

TEST_F(StatusMenuOnAppTest, RenderedMenuRunsTheCommandsWithTheirTags) {
  account.session = "token";
  // The last two labels, "korvel.app", select the own-domain set.
  account.server = "team.korvel.app";
  app->refreshDevices();
  ASSERT_EQ(app->currentMenuSet, StatusMenuSet::OwnDomain);
  const auto actions = app->statusMenu()->actions();
  // The positions below are those of the own-domain set with two cameras, so a different length
  // has to stop the test before the wrong items are triggered.
  ASSERT_EQ(actions.size(), 22);
  actions.at(0)->trigger();
  actions.at(3)->trigger();  // Capture Image from iPad
  actions.at(11)->trigger(); // Capture Video from iPad
  QMenu *fixed = actions.at(4)->menu();
  ASSERT_NE(fixed, nullptr);
  // The hotkeys are written as everywhere else, in the shortcut column.
  EXPECT_EQ(actions.at(0)->text(), "Capture Region\tSuper+Shift+R");
  EXPECT_TRUE(actions.at(0)->shortcut().isEmpty()); // a hint: the global hotkey does the work
  EXPECT_TRUE(fixed->actions().at(3)->text().endsWith("\tSuper+Alt+4"))
      << fixed->actions().at(3)->text().toStdString();
  fixed->actions().at(2)->trigger();
  // Position 4 of the submenu is the separator, so 5 is Customize Region.
  fixed->actions().at(5)->trigger();
  EXPECT_EQ(commands.calls, (QStringList{"Click", "startCamCapture 1", "startCamRecoding 1",
                                         "ClickFixedRegionCapture 2", "ClickCustomizeRegion"}));
}

TEST_F(StatusMenuOnAppTest, ALeftClickOnTheTrayIconOpensTheMenu) {
  app->refreshDevices();
  ASSERT_NE(app->statusItem(), nullptr);
  QMenu *menu = app->statusMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_FALSE(menu->isVisible());
  // The double click is tried first, while the menu is still closed; after a Trigger the menu
  // would be visible anyway and the check would show nothing.
  emit app->statusItem()->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_FALSE(menu->isVisible());
  emit app->statusItem()->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(menu->isVisible());
  // An open menu puts off later rebuilds, so leaving it open could disturb the tests that follow.
  menu->hide();
}

TEST_F(StatusMenuOnAppTest, ResetChoosesTheSetAgainWithoutRebuilding) {
  app->refreshDevices();
  // Kept to compare identity later: an equal pointer shows that the reset reused the item and did
  // not build a new one with the same content.
  const MenuItemPtr first = app->menuSets.korvelALMenuArray.at(0);
  account.session = "token";
  account.server = "files.example.org";
  app->resetStatusBar();
  EXPECT_EQ(app->currentMenuSet, StatusMenuSet::OtherServer);
  EXPECT_EQ(app->menuSets.korvelALMenuArray.at(0), first);     // same items
  // This set was built without a session and is not the one on show, but the reset switches its
  // items on too.
  EXPECT_TRUE(app->menuSets.korvelBLMenuArray.at(0)->enabled); // switched on
  EXPECT_EQ(app->statusMenu()->actions().size(), 21);
  account.session.clear();
  app->resetStatusBar();
  EXPECT_EQ(app->currentMenuSet, StatusMenuSet::LoggedOut);
  EXPECT_FALSE(app->menuSets.korvelALMenuArray.at(0)->enabled);
}

// Whatever asks for the menu again while the user has it open (the account
// data arriving after the launch, a camera plugged in, a sign-in) leaves
// the open menu and the item under the pointer alone; the menu follows the
// new state once it closes.
TEST_F(StatusMenuOnAppTest, AnOpenMenuIsRedoneOnlyOnceItCloses) {
  // Cuts the text at the tab, which separates the title from the key hint, so only titles are
  // compared.
  const auto titles = [](QMenu *menu) {
    QStringList out;
    for (QAction *a : menu->actions())
      out << a->text().section('\t', 0, 0);
    return out;
  };
  const struct {
    const char *cause;
    std::function<void(AppDelegate *)> ask;
  } cases[] = {
      {"account data", [](AppDelegate *a) { a->SetStatusBar(); }},
      {"devices changed", [](AppDelegate *a) { a->refreshDevices(); }},
      {"session changed", [](AppDelegate *a) { a->resetStatusBar(); }},
      {"both",
       [](AppDelegate *a) {
         // Two requests while the menu is open must still leave it untouched and end in the same
         // final state as one.
         a->resetStatusBar();
         a->SetStatusBar();
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.cause);
    // The round before ended signed in to another server, so each round goes back to logged out
    // first. The menu is closed at this point, which is why the refresh takes effect at once.
    account.session.clear();
    account.server.clear();
    app->refreshDevices();
    ASSERT_EQ(app->currentMenuSet, StatusMenuSet::LoggedOut);
    // A QPointer becomes null when its object is deleted, so a menu deleted while open shows up as
    // a failed assertion below and not as a read of freed memory.
    QPointer<QMenu> menu = app->statusMenu();
    app->openStatusMenu();
    ASSERT_TRUE(menu && menu->isVisible());
    QPointer<QAction> login;
    for (QAction *a : menu->actions())
      if (a->text() == "Login to Korvel")
        login = a;
    ASSERT_TRUE(login);
    // Stands in for the pointer resting on the item; a menu that was refilled would lose this
    // active action.
    menu->setActiveAction(login);
    const QStringList shown = titles(menu);

    account.session = "token";
    account.server = "files.example.org";
    // The account already counts as signed in here, so the request has a real change to apply and
    // the unchanged menu below is not just a lack of news.
    c.ask(app);
    EXPECT_EQ(app->statusMenu(), menu.data());
    ASSERT_TRUE(menu && login);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->activeAction(), login.data());
    EXPECT_EQ(titles(menu), shown);

    menu->hide();
    // Waits because the new menu need not be ready when hide() returns. statusMenu() is read again
    // on each try, since the menu object may have been replaced.
    ASSERT_TRUE(testing_support::waitUntil([&] {
      QMenu *now = app->statusMenu();
      return now && titles(now).contains("Preferences") && !titles(now).contains("Login to Korvel");
    })) << titles(app->statusMenu()).join(", ").toStdString();
    EXPECT_EQ(app->currentMenuSet, StatusMenuSet::OtherServer);
  }
}

} // namespace
