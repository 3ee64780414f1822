/*
 * Exercises the application delegate from three sides: File and Edit menu items reaching the open
 * editor, windows being created, reused, refused and dismissed, and the way the program quits.
 * Windows come from factories registered in the WindowHub, so the tests register plain widgets and
 * count them, while fakes record what the editor and the account windows were asked to do. The
 * delegate, the hub, the quit road and the user defaults are shared objects that outlive a single
 * test. Callbacks installed in them capture the fixture or locals, so they have to be taken out
 * again. The quit tests run a local event loop and read its exit code to tell a real exit from a
 * timeout.
 */
#include "Fakes.h"

#include "appcore/AppDelegate.h"
#include "appcore/QuitRoad.h"
#include "appcore/UploadWindow.h"
#include "appcore/menu/EditorMenus.h"
#include "platform/UserDefaults.h"
#include "support/TestResponder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTest>
#include <QTimer>

namespace {

// Flattens one menu level into strings, with "-" for a separator, so a whole menu can be compared
// with a literal list. Submenus are not followed; callers pass item->submenu themselves.
QStringList titles(const MenuItemList &items) {
  QStringList out;
  for (const auto &i : items)
    out << (i->separator ? QString("-") : i->title);
  return out;
}

TEST(EditorMenus, FileMenuByMode) {
  EXPECT_EQ(
      titles(buildFileMenu(false, false, false, {})),
      (QStringList{"Save Online (1-click)", "Save Online", "Save Locally", "Copy to clipboard",
                   "Email", "Print", "-", "Clear all annotations", "Discard"}));
  // With the third flag set, index 3 holds "Edit Name and Tags" where the plain menu above has
  // "Copy to clipboard".
  EXPECT_EQ(titles(buildFileMenu(false, false, true, {})).at(3), "Edit Name and Tags");
  EXPECT_EQ(titles(buildFileMenu(false, true, true, {})),
            (QStringList{"Save Online (1-click)", "Save Online", "Save Locally",
                         "Edit Name and Tags", "Email as link", "-", "Discard"}));
  // With the first flag set, the 1-click entry has no action of its own and opens a submenu with
  // the two formats instead. From index 3 on, the menu must equal the plain one, which is what the
  // two mid(3) calls compare.
  const MenuItemList gif = buildFileMenu(true, false, false, {});
  EXPECT_TRUE(gif.at(0)->action.isEmpty());
  EXPECT_EQ(titles(gif.at(0)->submenu), (QStringList{"As Video", "As GIF"}));
  EXPECT_EQ(titles(gif).mid(3), titles(buildFileMenu(false, false, false, {})).mid(3));
  // Index 4 is "Email" in the plain menu; there it is a parent with two choices, while the second
  // flag turns it into the single entry "Email as link".
  EXPECT_EQ(titles(buildFileMenu(false, false, false, {}).at(4)->submenu),
            (QStringList{"As attachment", "As link"}));
}

// Every item of every mode's File menu and of the Edit menu runs its
// operation on the editor open when it is chosen.
TEST(EditorMenus, EveryItemRunsItsEditorOperation) {
  // Maps an item's action name to the call the fake editor records for it. An action that is
  // missing here fails the test, so a new menu item needs an entry.
  const QHash<QString, QString> operation{{"quickSaveAndShare", "QuickShareWithZelcor"},
                                          {"quickSaveAsVideoAndShare", "asVideo"},
                                          {"quickSaveAsGIFAndShare", "asGif"},
                                          {"saveAndShare", "ShareWithZelcor"},
                                          {"saveLocally", "saveLocally"},
                                          {"editNameAndTags", "EditNameAndTags"},
                                          {"emailAsAttachment", "emailAttachment"},
                                          {"emailAsLink", "sendLink"},
                                          {"copyToClipboard", "copyToClipboard"},
                                          {"print", "print"},
                                          {"clearAnnotation", "clearAllAnnotations"},
                                          {"closeCanvas", "closeThisWindow"},
                                          {"undo", "undo"},
                                          {"redo", "redo"},
                                          {"selectAll", "selectAll"},
                                          {"deselectAll", "deselectAll"}};
  FakeEditor editor;
  EditorWindow *open = &editor;
  // The lambda reads `open` through a reference each time it is called. Changing `open` later
  // therefore affects items that were already built, which is how the walk below takes the editor
  // away and gives it back.
  const EditorTarget target = [&] { return open; };
  // Declared as std::function because the lambda calls itself for submenus. The ASSERT macros
  // return from the current call only, so a failure skips the rest of that list and the outer walk
  // goes on.
  std::function<void(const MenuItemList &)> walk = [&](const MenuItemList &items) {
    for (const MenuItemPtr &item : items) {
      // Neither a separator nor a submenu parent is run. For a separator the recursive call gets
      // an empty list and does nothing.
      if (item->separator || !item->submenu.isEmpty()) {
        walk(item->submenu);
        continue;
      }
      SCOPED_TRACE(item->title.toStdString());
      ASSERT_TRUE(item->run);
      ASSERT_TRUE(operation.contains(item->action)) << item->action.toStdString();
      editor.calls.clear();
      item->run(*item);
      EXPECT_EQ(editor.calls, QStringList{operation.value(item->action)});
      open = nullptr; // no editor: nothing runs
      item->run(*item);
      // Still the single call from the first run: the list was not cleared in between, so a second
      // entry would mean the item had reached an editor that is no longer open.
      EXPECT_EQ(editor.calls.size(), 1);
      open = &editor;
    }
  };
  // Covers the four combinations of the first two flags, with the third held at true.
  for (const bool gif : {false, true})
    for (const bool video : {false, true})
      walk(buildFileMenu(gif, video, true, target));
  walk(buildEditMenu(target));
  // The fake editor is on the stack, but its main window is a heap object that this test has to
  // delete itself.
  delete editor.main;
}

// Builds the menus through the delegate with the editor set first, then drives the real QActions
// on the editor's menu bar. The delegate does not delete the editor on dismissal, so the test
// deletes it at the end.
TEST(EditorMenus, AttachedWhileAnEditorIsOpenAndForwardedToIt) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  auto *editor = new FakeEditor;
  app->setCanvas(editor);
  app->createFileMenu();
  app->addMenuItems();
  for (auto enable : {&AppDelegate::enableDeselectAllButton, &AppDelegate::enableSelectAllButton,
                      &AppDelegate::enableUndoButton, &AppDelegate::enableRedoButton})
    (app->*enable)(false);
  QMenuBar *bar = editor->main->menuBar();
  ASSERT_EQ(bar->actions().size(), 2);
  QMenu *file = bar->actions().at(0)->menu();
  QMenu *edit = bar->actions().at(1)->menu();
  // The four enable calls above must cover the whole Edit menu: an action they miss would still be
  // enabled here.
  for (QAction *a : edit->actions())
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  app->enableUndoButton(true);
  EXPECT_TRUE(edit->actions().at(2)->isEnabled());
  // Positions follow the plain File menu: 0 is the 1-click save and 5 is Print, after Copy to
  // clipboard at 3 and Email at 4. In the Edit menu, 2 is Undo, which was enabled again just
  // above.
  file->actions().at(0)->trigger();
  file->actions().at(5)->trigger(); // Print
  edit->actions().at(2)->trigger();
  EXPECT_EQ(editor->calls, (QStringList{"QuickShareWithZelcor", "print", "undo"}));

  // Set by hand because the fake editor was put in with setCanvas. Dismissing must clear the flag,
  // drop the editor and make the editor's cleanup its last recorded call.
  app->isCanvasLoaded = true;
  app->DismissCanvasWindowController();
  EXPECT_FALSE(app->isCanvasLoaded);
  EXPECT_EQ(app->GetCanvas(), nullptr);
  EXPECT_EQ(editor->calls.last(), "cleanup");
  EXPECT_TRUE(bar->actions().isEmpty()); // the menus are detached
  delete editor;
}

TEST(EditorMenus, ActionsWithoutAnEditorDoNothing) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  auto *editor = new FakeEditor;
  app->setCanvas(editor);
  app->isCanvasLoaded = true;
  app->DismissCanvasWindowController();
  ASSERT_EQ(app->GetCanvas(), nullptr);
  // Drops the calls recorded during the dismissal, such as "cleanup", so that anything found in
  // the list at the end came from the steps below.
  editor->calls.clear();
  // The editor that went away is not reached, and a second teardown with no
  // editor held changes nothing.
  for (const auto *items : {&app->editorMenuBar()->fileItems(), &app->editorMenuBar()->editItems()})
    for (const MenuItemPtr &item : *items)
      if (item->run && item->action != "closeCanvas")
        item->run(*item);
  // The flag is raised again with no editor held. A teardown that finds no editor must return
  // without touching it, which is why it is expected to be still true afterwards.
  app->isCanvasLoaded = true;
  app->DismissCanvasWindowController();
  EXPECT_TRUE(editor->calls.isEmpty()) << editor->calls.join(", ").toStdString();
  EXPECT_TRUE(app->isCanvasLoaded);
  // The delegate left the flag set, so it is lowered here to keep it from leaking into later
  // tests.
  app->isCanvasLoaded = false;
  delete editor;
}

// An upload window that counts the cancels of its upload.
class CountingUploadWindow : public QWidget, public UploadWindow {
  Q_OBJECT
  Q_INTERFACES(UploadWindow)
public:
  // The counter belongs to the caller, so the count can still be read once the window has been
  // deleted. Q_INTERFACES makes UploadWindow reachable by qobject_cast from a plain QWidget
  // pointer; it needs Q_OBJECT, and since the class is defined in a .cpp file, the moc include at
  // the bottom.
  explicit CountingUploadWindow(int *cancels) : cancels_(cancels) {}
  void cancelUploadItem() override { ++*cancels_; }

private:
  int *cancels_;
};

// Gives each test the shared delegate with a fake account service, and counters for the windows
// that the registered factories make.
class HubTest : public ::testing::Test {
protected:
  void SetUp() override {
    app = AppDelegate::getAppDelegate();
    app->setAccountService(&account);
    // The value is stored in the user defaults, so one left by an earlier test would turn window
    // requests into update alerts.
    platform::UserDefaults::standard().remove("force_update");
  }
  // The factories from registerCounting capture this fixture, and the account service is one of
  // its members. Both are detached here because the hub and the delegate live on after the fixture
  // is destroyed.
  void TearDown() override {
    for (auto w :
         {HubWindow::Gallery, HubWindow::ShareFiles, HubWindow::Upload, HubWindow::Preferences})
      WindowHub::shared().unregisterWindow(w);
    app->dismissGalleryWindow();
    app->dismissShareFileWindow();
    app->dismissPreferenceWindow();
    app->setAccountWindows(nullptr);
    app->setForcedUpdateAlert({});
    app->setAccountService(nullptr);
  }
  // Registers a pair of callbacks for a window: the first makes the widget and counts it, the
  // second stores the values the window is configured with. Upload gets its own class because a
  // window that does not implement UploadWindow is refused.
  void registerCounting(HubWindow w) {
    WindowHub::shared().registerWindow(
        w, {[this, w]() -> QWidget * {
              ++created;
              if (w == HubWindow::Upload)
                return new CountingUploadWindow(&uploadCancels);
              return new QWidget;
            },
            [this](QWidget *, const QVariantMap &v) { configured << v; }});
  }
  AppDelegate *app = nullptr;
  FakeAccountService account;
  int created = 0;
  int uploadCancels = 0;
  QList<QVariantMap> configured;
};

TEST_F(HubTest, UnregisteredWindowsAreReportedNotShown) {
  QStringList shown;
  // The presenter refers to the local list, so it is replaced by an empty one before the test
  // returns.
  app->setAlertPresenter([&](const QString &, const QString &m) { shown << m; });
  app->showGalleryWindow();
  EXPECT_EQ(app->window(HubWindow::Gallery), nullptr);
  EXPECT_EQ(shown.size(), 1);
  app->setAlertPresenter({});
}

// Follows `created` through three policies: the gallery is made once (1), the share window is made
// anew on each request (2, then 3), and a second upload request keeps the first window (4).
TEST_F(HubTest, CreationPolicies) {
  registerCounting(HubWindow::Gallery);
  registerCounting(HubWindow::ShareFiles);
  registerCounting(HubWindow::Upload);
  app->showGalleryWindow();
  QWidget *gallery = app->window(HubWindow::Gallery);
  app->showGalleryWindow();
  EXPECT_EQ(app->window(HubWindow::Gallery), gallery); // created once, re-used
  EXPECT_EQ(created, 1);

  app->showShareFileWindow();
  // A QPointer becomes null when its widget is deleted. With a raw pointer, a new window placed at
  // the freed address would look like the old one.
  QPointer<QWidget> first = app->window(HubWindow::ShareFiles);
  app->showShareFileWindow();
  EXPECT_NE(app->window(HubWindow::ShareFiles), first.data()); // replaced every time
  EXPECT_EQ(created, 3);

  // Forgets what the gallery and share windows were configured with, so that the single entry
  // expected below belongs to the first upload request.
  configured.clear();
  app->showUploadWindowWithImagePath_tags_andData("/tmp/a.png", "t1", "data");
  app->showUploadWindowWithImagePath_tags_andData("/tmp/b.png", "t2", "other");
  EXPECT_EQ(created, 4); // a second upload window is refused
  ASSERT_EQ(configured.size(), 1);
  EXPECT_EQ(configured.at(0).value("path").toString(), "/tmp/a.png");
  EXPECT_EQ(configured.at(0).value("tags").toString(), "t1");
  // Near the bottom right corner: the top-left corner 320 from the right
  // edge and 190 above the bottom.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // QRect::right() and bottom() name the last pixel inside, one less than the edge, hence the + 1.
  // On a 1920 x 1080 screen at the origin they are 1919 and 1079, which puts the window at (1600,
  // 890).
  EXPECT_EQ(app->window(HubWindow::Upload)->pos(),
            QPoint(screen.right() + 1 - 320, screen.bottom() + 1 - 190));

  app->dismissGalleryWindow();
  EXPECT_EQ(app->window(HubWindow::Gallery), nullptr);
  app->dismissGalleryWindow(); // empty holder: nothing
}

TEST_F(HubTest, DismissingTheUploadWindowReEnablesTheCaptureItems) {
  FakeGlobalHotkeys hotkeys;
  app->setGlobalHotkeys(&hotkeys);
  app->SetStatusBar();
  // Disables the capture items first, so that finding them enabled afterwards can be put down to
  // the dismissal.
  app->enableMenuItems(false);
  app->DismissUploadWindowController(); // even with no upload window
  for (const auto &item : app->menuSets.deviceMenuArray)
    EXPECT_TRUE(item->enabled);
  app->setGlobalHotkeys(nullptr);
}

// Whoever dismisses the upload window (its own buttons, signing out, the
// preferences' reset) stops its upload first; an upload window that could
// not stop its upload is never shown.
TEST_F(HubTest, TheUploadWindowStopsItsUploadBeforeItGoes) {
  app->cancelUploadItem(); // no upload window: nothing
  registerCounting(HubWindow::Upload);
  app->showUploadWindowWithImagePath_tags_andData("/tmp/a.png", "", "data");
  QPointer<QWidget> w = app->window(HubWindow::Upload);
  ASSERT_NE(w, nullptr);
  // Cancelling and dismissing are separate steps: this call brings the count to 1 and leaves the
  // window up, while the dismissal below cancels once more (2) and then removes it.
  app->cancelUploadItem();
  EXPECT_EQ(uploadCancels, 1);
  EXPECT_EQ(app->window(HubWindow::Upload), w.data()) << "cancelling the item keeps the window";
  app->DismissUploadWindowController();
  EXPECT_EQ(uploadCancels, 2);
  EXPECT_EQ(app->window(HubWindow::Upload), nullptr);
  app->DismissUploadWindowController(); // gone already: nothing more to stop
  EXPECT_EQ(uploadCancels, 2);

  // Registers a plain QWidget for the upload window, one without the UploadWindow interface. The
  // request must give null and leave the holder empty.
  WindowHub::shared().registerWindow(HubWindow::Upload, {[] { return new QWidget; }, {}});
  EXPECT_EQ(app->showUploadWindow(), nullptr);
  EXPECT_EQ(app->window(HubWindow::Upload), nullptr);
}

TEST_F(HubTest, ForcedUpdateShowsTheAlertInsteadOfTheWindow) {
  registerCounting(HubWindow::Preferences);
  FakeAccountWindows accountWindows;
  app->setAccountWindows(&accountWindows);
  int alerts = 0;
  // Counts the alerts. Each of the three requests below must end in the alert, with no window
  // created and nothing passed on to the account windows.
  app->setForcedUpdateAlert([&] { ++alerts; });
  platform::UserDefaults::standard().setValue("force_update", true);
  app->ShowPreferencesWindow();
  app->ShowZCLoginWindowController();
  app->onlineHistory();
  EXPECT_EQ(alerts, 3);
  EXPECT_EQ(created, 0);
  EXPECT_TRUE(accountWindows.calls.isEmpty());
  app->ShowZCLoginWindowControllerWithEmail_andDomainUrl("a@b.cd", "b.cd"); // no check
  EXPECT_EQ(accountWindows.calls,
            QStringList{"ShowZCLoginWindowControllerWithEmail_andDomainUrl a@b.cd b.cd"});
}

// The account windows are reached one way: every show and dismiss operation
// goes to the installed account windows, with its arguments; without them
// nothing is shown and nothing breaks.
TEST_F(HubTest, AccountWindowOperationsForwardToTheAccountWindows) {
  // Pairs an operation with the text the fake records for it: a name followed by the arguments,
  // separated by spaces. A swapped or lost argument therefore shows up as a different string.
  struct Case {
    std::function<void()> call;
    QString expected;
  } cases[] = {
      {[this] { app->ShowZCLoginWindowController(); }, "ShowZCLoginWindowController"},
      {[this] { app->ShowZCLoginWindowControllerWithEmail_andDomainUrl("e@x.io", "x.io"); },
       "ShowZCLoginWindowControllerWithEmail_andDomainUrl e@x.io x.io"},
      {[this] { app->DismissZCLoginWindowController(); }, "DismissZCLoginWindowController"},
      {[this] { app->showNewSignupWindowController(); }, "showNewSignupWindowController"},
      {[this] { app->DismissSignUpController(); }, "DismissSignUpController"},
      {[this] {
         app->showExistingUserWindowControllerWithName_andEmail_domainUrl_andType("Ann", "e@x.io",
                                                                                  "x.io", 1);
       },
       "showExistingUser Ann e@x.io x.io 1"},
      {[this] { app->ExistingUserWindowController(); }, "ExistingUserWindowController"},
      {[this] { app->ShowResetPasswordWindow(); }, "ShowResetPasswordWindow"},
      {[this] { app->DismissResetPasswordWindow(); }, "DismissResetPasswordWindow"},
      {[this] { app->ShowForgotPasswordWindowWithName("e@x.io"); },
       "ShowForgotPasswordWindowWithName e@x.io"},
      {[this] { app->DismissForgotPasswordWindow(); }, "DismissForgotPasswordWindow"},
      {[this] { app->ShowWebWindowControllerWithURl_State(QUrl("https://x.io/2fa"), 1); },
       "ShowWebWindowControllerWithURl_State https://x.io/2fa 1"},
      {[this] { app->CloseWebWindowController(); }, "CloseWebWindowController"},
  };
  app->setAccountWindows(nullptr);
  for (const auto &c : cases)
    c.call();
  // Counts the top-level widgets of the whole application, so a window left over from an earlier
  // test would fail this check too.
  EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);

  FakeAccountWindows accountWindows;
  app->setAccountWindows(&accountWindows);
  for (const auto &c : cases) {
    // Cleared for each case, so the comparison also fails when one operation is forwarded twice.
    accountWindows.calls.clear();
    c.call();
    EXPECT_EQ(accountWindows.calls, QStringList{c.expected}) << c.expected.toStdString();
  }
}

// A second message does not replace the one on show. Opening the menu closes the popover, after
// which the message reads as empty.
TEST_F(HubTest, PopoverKeepsItsFirstMessageAndClosesOnClick) {
  app->showLoginCompletionPopOverWithMessage("Click here to log in.");
  app->showLoginCompletionPopOverWithMessage("Korvel is ready to use.");
  EXPECT_EQ(app->popoverMessage(), "Click here to log in.");
  app->menuWillOpen();
  EXPECT_TRUE(app->popoverMessage().isEmpty());
}

TEST_F(HubTest, PopoverGoesOnAClickBeforeACaptureAndByItself) {
  // Installed for the three capture cases below and taken out again before this local goes away.
  FakeCaptureCommands commands;
  app->setCaptureCommands(&commands);
  struct Case {
    const char *what;
    std::function<void()> closeIt;
  } cases[] = {
      {"a click on it",
       [] {
         // The popover is found by its object name among the visible top-level widgets, as the
         // test has no pointer to it. The ASSERT leaves only this lambda; the check after
         // closeIt() then fails as well.
         QWidget *box = nullptr;
         for (QWidget *w : QApplication::topLevelWidgets())
           if (w->objectName() == "StatusPopover" && w->isVisible())
             box = w;
         ASSERT_NE(box, nullptr);
         QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
       }},
      {"the region hotkey", [this] { app->hotKeyPressed(1); }},
      {"the full-screen menu item", [this] { app->FullScreenCapture(); }},
      {"a fixed-region capture", [this] { app->ClickFixedRegionCapture(0); }},
  };
  for (const auto &c : cases) {
    app->showLoginCompletionPopOverWithMessage("Korvel is ready to use.");
    ASSERT_FALSE(app->popoverMessage().isEmpty());
    c.closeIt();
    EXPECT_TRUE(app->popoverMessage().isEmpty()) << c.what;
    // Carries out pending deleteLater() requests now, as no event loop is running here to do it.
    // The loop after it then checks the box itself, since an empty message alone would not prove
    // that it left the screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : QApplication::topLevelWidgets())
      EXPECT_FALSE(w->objectName() == "StatusPopover" && w->isVisible())
          << c.what << ": the box stays on screen";
  }
  app->setCaptureCommands(nullptr);

  // Left alone, it goes after a few seconds.
  app->showLoginCompletionPopOverWithMessage("Korvel is ready to use.");
  // No step here closes the popover, so the message can only become empty through the popover's
  // own timeout.
  EXPECT_TRUE(testing_support::waitUntil([&] { return app->popoverMessage().isEmpty(); }));
}

TEST_F(HubTest, MenuItemsWhoseWindowIsMissingTellTheUser) {
  QStringList shown;
  app->setAlertPresenter([&](const QString &, const QString &m) { shown << m; });
  const struct {
    HubWindow window;
    std::function<void()> open;
    const char *message;
  } cases[] = {
      {HubWindow::ShareFiles, [this] { app->showShareFileWindow(); },
       "The Share Files window is not available yet."},
      {HubWindow::Gallery, [this] { app->onlineHistory(); },
       "The history of your uploads is not available yet."},
      {HubWindow::Preferences, [this] { app->ShowPreferencesWindow(); },
       "Preferences is not available yet."},
      {HubWindow::ReportProblem, [this] { app->ShowReportProblem(); },
       "The problem report is not available yet."},
  };
  for (const auto &c : cases) {
    // The messages appear only while no factory is registered for the window, so a registration
    // left by another test is caught here and not as a confusing mismatch below.
    ASSERT_FALSE(WindowHub::shared().isRegistered(c.window));
    shown.clear();
    c.open();
    // Comparing with a one-element list also checks that the user is told once, not twice.
    EXPECT_EQ(shown, QStringList{c.message});
  }
  app->setAlertPresenter({});
}

// A window that will not close, as an editor with an unsaved capture.
class StubbornWindow : public QWidget {
protected:
  // Ignoring the event makes close() fail and leaves the window visible, so an exit that waited
  // for its windows to close would never finish.
  void closeEvent(QCloseEvent *e) override { e->ignore(); }
};

TEST_F(HubTest, ExitEndsTheEventLoopEvenWhenAWindowWouldNotClose) {
  StubbornWindow editor;
  editor.show();
  QWidget trayIcon; // stands in for the tray icon's own window
  trayIcon.show();
  QEventLoop loop;
  bool ended = false;
  // A zero timer fires once the loop is running, so the exit request arrives while there is a loop
  // to end. Quitting makes exec() return 0; the 3-second timer returns 1, so a failed exit shows
  // as a failure and not as a hang.
  QTimer::singleShot(0, app, [this] { app->QuitApplication(); });
  QTimer::singleShot(3000, &loop, [&loop] { loop.exit(1); });
  ended = loop.exec() == 0;
  EXPECT_TRUE(ended) << "Exit left the program running";
  EXPECT_TRUE(trayIcon.isVisible()) << "no window is closed on the way out";
}

// The way out's parts, with what they were asked, in order.
struct RecordedQuitParts {
  QStringList log;
  QStringList work; // what the "upload" part reports as running
  QList<int> ids;
  // Adds four parts, each with a name, an optional function listing its running work, and a
  // function that stops it. "capture" and "broken" have no work function, while "export" has one
  // that reports nothing. "broken" throws without logging, so a full run leaves three log entries,
  // in the order of adding.
  RecordedQuitParts() {
    QuitRoad &road = QuitRoad::shared();
    ids << road.add({"capture", nullptr, [this] { log << "capture kept"; }});
    ids << road.add({"upload", [this] { return work; }, [this] { log << "upload stopped"; }});
    ids << road.add({"broken", nullptr, [] { throw std::runtime_error("disk gone"); }});
    ids << road.add({"export", [] { return QStringList{}; }, [this] { log << "export stopped"; }});
  }
  // The registered functions capture `this`, so they must leave the shared quit road before the
  // object is gone.
  ~RecordedQuitParts() {
    for (int id : ids)
      QuitRoad::shared().remove(id);
  }
};

// Runs `action` inside an event loop; true when the program's exit ended it.
bool endsTheEventLoop(const std::function<void()> &action, int waitMs = 3000) {
  // The action is run by a zero timer, so it starts inside the loop. An exit code of 1 means that
  // waitMs ran out; callers that expect no exit always wait that long and so pass a shorter time.
  QEventLoop loop;
  QTimer::singleShot(0, &loop, action);
  QTimer::singleShot(waitMs, &loop, [&loop] { loop.exit(1); });
  return loop.exec() == 0;
}

TEST_F(HubTest, ExitWithNothingRunningQuitsWithoutAskingAndKeepsEverything) {
  RecordedQuitParts parts;
  // Records the alerts in place of a user, which lets the test check that none was shown.
  platform::Presenters::TestResponder responder;
  platform::UserDefaults::standard().setValue("QuitTestKey", 7);
  EXPECT_TRUE(endsTheEventLoop([this] { app->QuitApplication(); }));
  EXPECT_EQ(responder.alerts().size(), 0);
  EXPECT_EQ(parts.log, (QStringList{"capture kept", "upload stopped", "export stopped"}))
      << "a part that fails does not stop the others";
  EXPECT_TRUE(app->isQuitting());
  // The settings are on disk.
  QSettings onDisk(platform::UserDefaults::standard().fileName(), QSettings::NativeFormat);
  EXPECT_EQ(onDisk.value("QuitTestKey").toInt(), 7);
}

TEST_F(HubTest, ExitDuringAnUploadAsksAndCancelKeepsTheProgramRunning) {
  RecordedQuitParts parts;
  parts.work = {"The upload of \"a.png\" will be stopped."};
  platform::Presenters::TestResponder responder;
  // The answer is given before the quit request and is an index into the buttons: 0 is "Cancel"
  // and 1 is "Quit".
  responder.answerAlert(0); // "Cancel"
  EXPECT_FALSE(endsTheEventLoop([this] { app->QuitApplication(); }, 1000));
  ASSERT_EQ(responder.alerts().size(), 1);
  const auto &question = responder.alerts().first();
  EXPECT_EQ(question.buttons, (QStringList{"Cancel", "Quit"})) << "Return keeps the program";
  EXPECT_TRUE(question.informativeText.contains("a.png")) << "it says what would be lost";
  // No part has been stopped, not even "capture": the question comes before any part is asked to
  // finish, so cancelling loses nothing.
  EXPECT_TRUE(parts.log.isEmpty());
  EXPECT_FALSE(app->isQuitting());

  responder.answerAlert(1); // "Quit"
  EXPECT_TRUE(endsTheEventLoop([this] { app->QuitApplication(); }));
  // The responder keeps the first alert, so 2 means that the second request asked again.
  EXPECT_EQ(responder.alerts().size(), 2);
  EXPECT_EQ(parts.log, (QStringList{"capture kept", "upload stopped", "export stopped"}));
}

// The question as the user sees it, in the light and the dark palette: its
// texts are whole, and Cancel (the default) leaves the program running.
TEST_F(HubTest, TheQuitQuestionShowsWhatWillBeLostInBothThemes) {
  RecordedQuitParts parts;
  parts.work = {
      "The upload of \u201c17-12-2026-09-30-00.png\u201d will stop: it will not be on "
      "Korvel (the file stays on this computer).",
      "The movie or GIF being written will stop, and its unfinished file will be removed."};
  // The palette belongs to the whole application, so it is saved here and put back after both
  // rounds.
  const QPalette saved = QApplication::palette();
  const QPalette dark = testing_support::darkPalette();
  const QString folder = QDir(QStringLiteral(KORVEL_SCREENS_DIR)).absolutePath();
  QDir().mkpath(folder);
  for (const bool isDark : {false, true}) {
    QApplication::setPalette(isDark ? dark : QApplication::style()->standardPalette());
    // The call returns while the question is still open; the test then looks for the box among the
    // top-level widgets and answers it itself.
    app->QuitApplication();
    QMessageBox *box = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
          box = b;
      return box != nullptr;
    }));
    QTest::qWait(50);
    EXPECT_EQ(box->defaultButton()->text(), "Cancel");
    EXPECT_TRUE(box->informativeText().contains("17-12-2026-09-30-00.png"));
    for (QLabel *l : box->findChildren<QLabel *>()) {
      // Only labels without word wrap are measured, since a wrapped label may be narrower than its
      // hint and still show its full text. One pixel is allowed for rounding: a hint of 200
      // accepts a width of 199.
      if (l->isVisible() && !l->text().isEmpty() && !l->wordWrap()) {
        EXPECT_GE(l->width(), l->sizeHint().width() - 1) << l->text().toStdString();
      }
    }
    const QImage shot = box->grab().toImage();
    EXPECT_TRUE(
        shot.save(folder + (isDark ? "/quit-question-dark.png" : "/quit-question-light.png")));
    // The default button is Cancel, so each round ends with the program still running and the next
    // palette can be tried.
    box->defaultButton()->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !box || !box->isVisible(); }));
    QTest::qWait(20);
  }
  QApplication::setPalette(saved);
  EXPECT_FALSE(app->isQuitting());
  EXPECT_TRUE(parts.log.isEmpty());
}

TEST_F(HubTest, AQuitWithoutAskingDoesNotAskEvenDuringAnUpload) {
  RecordedQuitParts parts;
  parts.work = {"The upload of \"a.png\" will be stopped."};
  platform::Presenters::TestResponder responder;
  StubbornWindow editor;
  editor.show();
  // Running work and a window that refuses to close are both present, yet the loop must end with
  // no alert and with the three logging parts stopped.
  EXPECT_TRUE(endsTheEventLoop([this] { app->quitNow(); }));
  EXPECT_EQ(responder.alerts().size(), 0);
  EXPECT_EQ(parts.log.size(), 3);
  // Once only: a second request (a second signal, Exit meanwhile) does nothing.
  EXPECT_FALSE(endsTheEventLoop([this] { app->QuitApplication(); }, 300));
  EXPECT_EQ(parts.log.size(), 3);
}

TEST_F(HubTest, ErrorAlertGoesThroughThePresenter) {
  QStringList shown;
  // Joins title and message, so the comparison below also checks that the alert carries the
  // program's name as its title.
  app->setAlertPresenter([&](const QString &t, const QString &m) { shown << t + ": " + m; });
  app->ShowAlertWindowController("Upload failed.");
  EXPECT_EQ(shown, QStringList{"Korvel: Upload failed."});
  app->setAlertPresenter({});
}

} // namespace

#include "test_window_hub.moc"
