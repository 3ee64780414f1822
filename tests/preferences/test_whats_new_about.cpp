// What's New once per version, the About window, and how the program wires
// the part in: its launch steps and its windows in the hub.
#include "PreferencesTestSupport.h"

#include "app/launch/LaunchSteps.h"
#include "app/launch/ProgramParts.h"
#include "appcore/AppDelegate.h"
#include "preferences/AboutWindowController.h"
#include "preferences/ApplicationLogsReporterWindow.h"
#include "preferences/PreferenceWindowController.h"
#include "preferences/WhatsNew.h"
#include "ui/WindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

namespace {

// Tests when What's New appears, what it and the About window show, and how ProgramParts registers
// launch steps and windows. The fixture replaces the manager's way of running the window with a
// function that shows it, notes its version label and closes it by button or by the window's
// close. So displayWhatNew() returns without a user, and the list of noted labels tells how often
// a window came up. The version last shown is kept in the user defaults and compared with the
// application version.
class WhatsNewTest : public PreferencesTest {
protected:
  void SetUp() override {
    PreferencesTest::SetUp();
    QCoreApplication::setApplicationVersion("2.4.0");
    // Shown windows are recorded and closed the way the user does.
    WhatsNewManager::setRunner([this](WhatsNewWindowController &w) {
      w.show();
      shown << w.viewController()->version()->text();
      if (closeWithButton)
        QTest::mouseClick(w.viewController()->startCapturing(), Qt::LeftButton);
      else
        w.close();
    });
  }
  void TearDown() override {
    // The runner holds a pointer to this fixture, so it must go before the fixture does.
    WhatsNewManager::setRunner({});
    QCoreApplication::setApplicationVersion(QString());
    PreferencesTest::TearDown();
  }
  QStringList shown;
  bool closeWithButton = true;
};

// Two calls for each version must show one window, and the stored version must follow whichever
// way the window is closed.
TEST_F(WhatsNewTest, ShownOnTheFirstLaunchAndAfterAVersionChangeOnly) {
  auto &d = platform::UserDefaults::standard();
  WhatsNewManager::displayWhatNew(); // first launch
  EXPECT_EQ(shown, QStringList{"Version 2.4.0"});
  EXPECT_EQ(d.stringForKey("WhatsNewVersion"), "2.4.0");
  WhatsNewManager::displayWhatNew(); // same version
  EXPECT_EQ(shown.size(), 1);

  QCoreApplication::setApplicationVersion("2.5.0"); // updated
  closeWithButton = false;                          // the window's close button marks it too
  WhatsNewManager::displayWhatNew();
  WhatsNewManager::displayWhatNew();
  EXPECT_EQ(shown, (QStringList{"Version 2.4.0", "Version 2.5.0"}));
  EXPECT_EQ(d.stringForKey("WhatsNewVersion"), "2.5.0");

  d.remove("WhatsNewVersion"); // and so does Escape
  // Made directly and not through the manager, so the runner does not close it and the Escape key
  // does.
  WhatsNewWindowController w;
  w.show();
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_EQ(d.stringForKey("WhatsNewVersion"), "2.5.0");
}

TEST_F(WhatsNewTest, ANonTextValueCountsAsAbsentAndNoVersionShowsNothing) {
  auto &d = platform::UserDefaults::standard();
  // A number in place of text must not be taken for a version, so the window comes up as on a
  // first launch.
  d.setValue("WhatsNewVersion", 240);
  WhatsNewManager::displayWhatNew();
  EXPECT_EQ(shown.size(), 1);
  // Without an application version there is nothing to show or to remember, so the key must stay
  // absent.
  QCoreApplication::setApplicationVersion(QString());
  d.remove("WhatsNewVersion");
  WhatsNewManager::displayWhatNew();
  EXPECT_EQ(shown.size(), 1);
  EXPECT_FALSE(d.contains("WhatsNewVersion"));
}

TEST_F(WhatsNewTest, TheWindowShowsTheReleaseTextAndAnOrangeButton) {
  WhatsNewWindowController w;
  WhatsNewViewController *v = w.viewController();
  EXPECT_TRUE(v->textView()->toPlainText().startsWith("What's new in Korvel"));
  EXPECT_TRUE(v->textView()->isReadOnly());
  EXPECT_EQ(v->startCapturing()->text(), "Start Capturing");
  EXPECT_TRUE(v->startCapturing()->styleSheet().contains("#e84e13"));
  EXPECT_EQ(v->version()->text(), "Version 2.4.0");
}

TEST_F(WhatsNewTest, AboutShowsLogoVersionAndTheMakersLine) {
  // Set before the window is made, so that its label can take up the line.
  platform::UserDefaults::standard().setValue("AboutMakerLine", "Made by the test");
  AboutWindowController w;
  EXPECT_FALSE(w.view()->iLogoImage()->pixmap().isNull());
  EXPECT_EQ(w.view()->iVersionNumber()->text(), "Version 2.4.0");
  EXPECT_EQ(w.view()->iCompanyName()->text(), "Made by the test");
  platform::UserDefaults::standard().remove("AboutMakerLine");
}

TEST_F(WhatsNewTest, TheProgramRunsTheStepsAndMakesTheWindows) {
  auto &steps = LaunchSteps::shared();
  {
    // The inner block sets the lifetime: the steps exist while this object does, and the checks
    // after the block expect them gone.
    ProgramParts parts;
    EXPECT_TRUE(steps.has("WhatsNewManager::displayWhatNew"));
    EXPECT_TRUE(steps.has("CrashReporting::start"));
    // Runs the step by its name, as registered, and the fixture's runner notes the window.
    steps.run("WhatsNewManager::displayWhatNew");
    EXPECT_EQ(shown.size(), 1);

    AppDelegate *app = AppDelegate::getAppDelegate();
    app->ShowAboutWindowController();
    EXPECT_TRUE(qobject_cast<AboutWindowController *>(app->window(HubWindow::About)));
    app->DismissAboutWindowController();
    // Installed before the report window is first shown, because its position is checked below.
    WindowPlacement::install();
    app->ShowReportProblem();
    auto *report =
        qobject_cast<ApplicationLogsReporterWindow *>(app->window(HubWindow::ReportProblem));
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->isVisible());
    // Like every window, centred on the screen with the pointer.
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    // screenAt() gives null when the pointer is on no screen; the primary screen is then assigned
    // inside the assertion.
    ASSERT_TRUE(screen || (screen = QGuiApplication::primaryScreen()));
    EXPECT_EQ(report->pos(),
              WindowPlacement::centredIn(screen->availableGeometry(), report->size()));
    report->close();
    app->ShowReportProblem(); // made once, kept
    // The same pointer after closing shows that the window was only hidden and is used again.
    EXPECT_EQ(app->window(HubWindow::ReportProblem), report);
    settle();
  }
  EXPECT_FALSE(steps.has("WhatsNewManager::displayWhatNew"));
  EXPECT_FALSE(steps.has("CrashReporting::start"));
}

} // namespace
