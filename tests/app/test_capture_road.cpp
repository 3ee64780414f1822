/*
 * Drives the capture commands from AppDelegate through a real CaptureController to the editor,
 * with the screen grabber, prompts, neighbours, keyring and window list faked. A typical test
 * queues a grab result, runs a command, lets the zero timers run with settle(), then looks at the
 * editor, the questions asked and the clipboard. The delegate, stored settings, clipboard and
 * appearance outlive a single test, so the fixture puts its starting state back in SetUp and
 * unhooks its own objects in TearDown. Tests that install output or video hooks must take them out
 * again before those local objects are destroyed.
 */
#include "app/launch/RecorderBridge.h"
#include "editor/hooks/EditorVideoHooks.h"
#include "output/video/VideoAnnotationController.h"
#include "output/video/VideoAnnotationMode.h"
#include "output/video/VideoEditorContent.h"
#include "output/video/VideoExportController.h"
#include "test_capture_fakes.h"

#include "app/capture/AccountSession.h"
#include "app/capture/CaptureClipboard.h"
#include "app/capture/CaptureController.h"
#include "app/capture/ImageInfoManager.h"
#include "app/capture/UpdateAnswer.h"
#include "appcore/AppDelegate.h"
#include "appcore/menu/EditorMenus.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "editor/CanvasWindowController.h"
#include "editor/ScreenInfo.h"
#include "editor/hooks/EditorOutputHooks.h"
#include "output/EditorOutput.h"
#include "output/NameTagDialog.h"
#include "output/UploadRoad.h"
#include "platform/Appearance.h"
#include "platform/Folders.h"
#include "platform/UserDefaults.h"
#include "platform/grab/ImageMemory.h"
#include "platform/grab/RegionSelectionOverlay.h"
#include "platform/grab/ScreenGrabber.h"
#include "preferences/UpdateCheck.h"
#include "support/FakeScreenGrabber.h"
#include "ui/ColorManager.h"

#include "support/RecordingUploadRoad.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QtEndian>
#include <algorithm>
#include <memory>

#include <QApplication>

#include <gtest/gtest.h>

using testing_support::waitUntil;

namespace {

// An H.264 test movie of `frames` frames at 5 a second; false when the
// ffmpeg tool is missing.
bool makeTestMovie(const QString &path, QSize size, int frames) {
  // Blocks until ffmpeg ends. A tool that cannot start or that crashes gives a negative code, so
  // the comparison with 0 covers those cases as well as an encoding error. At 5 frames a second,
  // 10 frames make a two-second movie. The yuv420p format halves the colour planes, so width and
  // height should be even.
  return QProcess::execute(
             "ffmpeg",
             {"-v", "error", "-y", "-f", "lavfi", "-i",
              QStringLiteral("testsrc=size=%1x%2:rate=5").arg(size.width()).arg(size.height()),
              "-frames:v", QString::number(frames), "-pix_fmt", "yuv420p", "-c:v", "libx264",
              path}) == 0;
}

// Red climbs by 7 for each column and green by 5 for each row, wrapping at 256, so a picture
// shifted or scaled by even one pixel no longer compares equal. With the default base, pixel (1,
// 1) is red 37, green 125, blue 200. The format matters too: QImage counts two pictures of
// different formats as different, which is why grabbed or merged pictures are converted to RGB32
// before they are compared.
QImage patternImage(int w, int h, QColor base = QColor(30, 120, 200)) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixelColor(
          x, y, QColor((x * 7 + base.red()) % 256, (y * 5 + base.green()) % 256, base.blue()));
  return image;
}

void setSettings(int includeInfo, int autoCopy) {
  // Replaces the whole dictionary, so both choices have to be given on every call; neither carries
  // over from an earlier one.
  platform::UserDefaults::standard().setValue("Prefrence_Settings",
                                              QVariantMap{{"LogInfoKey", 1},
                                                          {"IncludeInfoKey", includeInfo},
                                                          {"AutoCopyClipboardKey", autoCopy}});
}

class CaptureRoad : public ::testing::Test {
protected:
  void SetUp() override {
    auto &d = platform::UserDefaults::standard();
    // These keys are stored beyond one test. A forced update left behind by one test would
    // otherwise turn the next test's capture into an update alert.
    for (const char *key : {"force_update", "UPDATE_URL", "app_version", "Prefrence_Settings",
                            "_setting_dict", "base64_Password", "LastUpdatedTimestamp"})
      d.remove(key);
    // Has to follow the removal, since the settings dictionary is among the removed keys. The
    // start is no info strip and auto-copy on.
    setSettings(0, 1);
    app = AppDelegate::getAppDelegate();
    app->isCanvasLoaded = false;
    app->isAlertLoaded = false;
    // Reads the fixture's session each time it is called, so a test logs the user out simply by
    // clearing that string.
    app->sessionSource = [this] { return session; };
    auto list = std::make_unique<FakeWindowList>();
    // The raw pointer is taken before the list is moved into the info manager, which owns it from
    // then on. It stays usable for as long as info lives.
    windows = list.get();
    info = std::make_unique<ImageInfoManager>(std::move(list));
    info->deskSource = [this] { return desk; };
    // The controller gets plain pointers to the fixture's fakes. They are declared before it, and
    // TearDown destroys the controller first, so the pointers outlast their user.
    road = std::make_unique<CaptureController>(
        app, CaptureController::Parts{&grabber, &prompts, &neighbours, info.get(), &keyring});
    app->setCaptureCommands(road.get());
    ScreenInfo::install(&screen);
    QGuiApplication::clipboard()->clear();
    // The running version for the update tests. An offer of 2.10.0 is newer than this and 2.8.12
    // is older.
    QCoreApplication::setApplicationVersion("2.9.0");
  }
  void TearDown() override {
    // The order matters: the editor closes while its controller still exists, the delegate then
    // lets go of the controller before it is destroyed, and the screen description is withdrawn
    // before the fixture member behind it goes away.
    road->dismissCanvas();
    app->setCaptureCommands(nullptr);
    road.reset();
    ScreenInfo::install(nullptr);
  }

  // Runs the 0-second timers.
  static void settle() {
    // A zero timer may start another one, so a single pass of the event loop could stop halfway
    // through an opening. Three passes let such a short chain finish. Work with a real delay needs
    // waitUntil instead.
    for (int i = 0; i < 3; ++i)
      QCoreApplication::processEvents();
  }

  // Asks the delegate anew each time and gives null when no editor is open. A pointer saved from
  // an earlier call may belong to an editor that has since been replaced.
  CanvasWindowController *editor() const { return app->canvasWindow(); }

  // Opens an editor on an image through a region capture.
  void captureRegion(const QImage &image) {
    // The grabber hands out queued answers, so one has to be queued before the command that takes
    // it. The default settings leave the picture without a strip and copy it to the clipboard.
    grabber.answers << platform::GrabResult::captured(image);
    app->Click();
    settle();
  }

  AppDelegate *app = nullptr;
  QString session = "token-1";
  platform::FakeScreenGrabber grabber;
  FakePrompts prompts;
  FakeNeighbours neighbours;
  MapKeyring keyring;
  FakeWindowList *windows = nullptr;
  ImageInfoManager::Desk desk{QPoint(50, 50), QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 1};
  std::unique_ptr<ImageInfoManager> info;
  std::unique_ptr<CaptureController> road;
  // The editor sizes itself for a 1440 x 900 screen (visible 1440 x 875).
  FixedScreenInfo screen{QSizeF(1440, 900), QRectF(0, 25, 1440, 875)};
};

// ---- gates ----

TEST_F(CaptureRoad, LoggedOutCommandsDoNothing) {
  session.clear();
  // A picture is waiting, so a command that slipped past the login check would have something to
  // open an editor with. The checks on the grab counters, the editor and the prompts then each
  // stand for one way of getting through.
  grabber.answers << platform::GrabResult::captured(patternImage(40, 30));
  app->Click();
  app->FullScreenCapture();
  app->ClickCreateGif();
  app->ClickFixedRegionCapture(0);
  settle();
  EXPECT_EQ(grabber.regionSelections + grabber.fullScreenGrabs, 0);
  EXPECT_EQ(editor(), nullptr);
  EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(CaptureRoad, ForcedUpdateShowsTheAlertOnceInsteadOfCapturing) {
  platform::UserDefaults::standard().setValue("force_update", true);
  platform::UserDefaults::standard().setValue("app_version", "2.10.0");
  app->Click();
  app->FullScreenCapture(); // the alert is still up: nothing more
  settle();
  // Two commands, one alert: isAlertLoaded holds back the second. Cancelling lowers that flag but
  // leaves "force_update" stored, so the third command asks again and the count becomes 2.
  EXPECT_EQ(prompts.asked, QStringList{"update:2.10.0"});
  EXPECT_EQ(grabber.regionSelections + grabber.fullScreenGrabs, 0);
  prompts.answer(0); // Cancel: still forced
  EXPECT_FALSE(app->isAlertLoaded);
  app->Click();
  EXPECT_EQ(prompts.asked.size(), 2);
}

TEST_F(CaptureRoad, RegionCaptureOpensAnEditorSizedToTheCapture) {
  captureRegion(patternImage(300, 200));
  ASSERT_NE(editor(), nullptr);
  EXPECT_TRUE(app->isCanvasLoaded);
  EXPECT_FALSE(editor()->isSaved());
  settle();
  // The editor's own rule for a small capture: the narrowest editor window,
  // 80 % of the screen's height, centred.
  EXPECT_EQ(editor()->lastWindowFrame(), QRectF(90.5, 127.5, 1229, 742));
  EXPECT_TRUE(editor()->window()->isVisible());
  // With the strip turned off, the delegate's selected image and the canvas both hold the grab
  // pixel for pixel.
  EXPECT_EQ(app->GetSelectedImage(), patternImage(300, 200));
  EXPECT_EQ(editor()->graphicView()->image(), patternImage(300, 200));
  EXPECT_EQ(app->strokeWidth, 5);
  EXPECT_EQ(app->stepRadius, 50);
}

TEST_F(CaptureRoad, NextEditorLoadsIntoTheWindowTheLastOneLeft) {
  captureRegion(patternImage(300, 200));
  ASSERT_NE(editor(), nullptr);
  // A QPointer turns null when its widget is destroyed, which tells a window kept hidden from one
  // that was deleted.
  QPointer<QWidget> first = editor()->window();
  editor()->setIsSaved(true);
  app->DismissCanvasWindowController();
  ASSERT_FALSE(first.isNull()); // kept, hidden, for the next editor
  EXPECT_FALSE(first->isVisible());
  // Once the program idles, the next editor's views are built in it; the
  // appearance may still change before they are used.
  settle();
  QPointer<QWidget> toolbar = first->findChild<QWidget *>("iToolBar");
  // The toolbar exists although no second capture has been made yet, so it belongs to the views
  // built ahead. Its address is compared later to show that the next editor took over these views.
  ASSERT_FALSE(toolbar.isNull());
  const bool dark = platform::Appearance::instance().isDark();
  // Switched after the views were built and before they are used, so colours fixed at building
  // time would show up as the wrong ones in the picture of the toolbar.
  platform::Appearance::instance().setOverride(!dark);

  const QImage second = patternImage(120, 90, QColor(200, 10, 90));
  captureRegion(second);
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->window(), first.data());
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(editor()->views().iToolBar, toolbar.data()) << "built again";
  EXPECT_EQ(first->findChildren<QWidget *>("iToolBar").size(), 1);
  // Pixel (2, 2) lies near the toolbar's corner, where its background shows. It is compared with
  // the colour for the appearance now in force, not the one the toolbar was built under.
  const QColor drawn(toolbar->grab().toImage().pixel(2, 2));
  EXPECT_EQ(drawn, ColorManager::colorCanvasToolbarBackground())
      << "drawn for the appearance it was built in: " << qPrintable(drawn.name());
  platform::Appearance::instance().setOverride(std::nullopt);
  // It shows the new capture, and nothing of the old one.
  EXPECT_EQ(editor()->graphicView()->grab().toImage().convertToFormat(QImage::Format_RGB32),
            second);
  EXPECT_FALSE(editor()->isSaved());

  // A window whose close button was turned off is not handed on.
  editor()->setCloseButtonEnabled(false);
  editor()->setIsSaved(true);
  app->DismissCanvasWindowController();
  // The window is gone as soon as the dismissal returns, with no turn of the event loop in
  // between. The next editor therefore gets a fresh window, whose close button works again.
  EXPECT_TRUE(first.isNull());
  captureRegion(patternImage(64, 48));
  ASSERT_NE(editor(), nullptr);
  EXPECT_TRUE(editor()->closeButtonEnabled());
  EXPECT_TRUE(editor()->window()->windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(CaptureRoad, ReadiedFirstCaptureOpensInThePreparedFrame) {
  int editorWarmUps = 0;
  // Counts how often preparing runs the editor warm-up, in place of whatever the controller would
  // run itself.
  road->editorWarmUp = [&] { ++editorWarmUps; };
  road->prepareFirstCapture();
  EXPECT_EQ(grabber.prepared, 1);
  EXPECT_EQ(editorWarmUps, 1);
  ASSERT_TRUE(road->hasSpareEditorFrame());
  // Both lists are taken after preparing and before the capture. An editor window or toolbar
  // missing from them must have been built while the editor was opening, which is the delay that
  // preparing is there to avoid.
  const QWidgetList before = QApplication::topLevelWidgets();
  const QWidgetList widgetsBefore = QApplication::allWidgets();

  const QImage image = patternImage(300, 200);
  captureRegion(image);
  ASSERT_NE(editor(), nullptr);
  EXPECT_FALSE(road->hasSpareEditorFrame());
  EXPECT_TRUE(before.contains(editor()->window())) << "the editor made a window of its own";
  EXPECT_TRUE(widgetsBefore.contains(editor()->views().iToolBar))
      << "the first editor built its views as it opened";
  EXPECT_TRUE(editor()->window()->isVisible());
  EXPECT_EQ(editor()->graphicView()->grab().toImage().convertToFormat(QImage::Format_RGB32), image);

  // Readying again while an editor is open leaves its window alone.
  road->prepareFirstCapture();
  // The second call runs the warm-up again, hence a count of 2, but makes no spare frame while an
  // editor is open.
  EXPECT_FALSE(road->hasSpareEditorFrame());
  EXPECT_EQ(editorWarmUps, 2);
}

// An editor in views built ahead (once the last editor had gone) looks as
// one whose views were built as it opened, in either appearance.
class PreparedViews : public CaptureRoad, public ::testing::WithParamInterface<bool> {
protected:
  void TearDown() override {
    // The override holds for the whole process, so it is lifted here rather than in the test body.
    // That way it also goes when an ASSERT ends the test early.
    platform::Appearance::instance().setOverride(std::nullopt);
    CaptureRoad::TearDown();
  }
  QImage editorPicture() {
    // The default tool is chosen a moment after the editor opens.
    QTest::qWait(150);
    settle();
    return editor()->window()->grab().toImage();
  }
};

TEST_P(PreparedViews, LookAsViewsBuiltOnOpening) {
  // Set before the first capture, so that the views built on opening and those built ahead are
  // both made under the same appearance and can be compared pixel for pixel.
  platform::Appearance::instance().setOverride(GetParam());
  const QImage capture = patternImage(400, 300);
  captureRegion(capture);
  ASSERT_NE(editor(), nullptr);
  const QImage built = editorPicture();
  editor()->setIsSaved(true);
  app->DismissCanvasWindowController();
  settle(); // the next editor's views are built now
  captureRegion(capture);
  ASSERT_NE(editor(), nullptr);
  // A single toolbar shows that the prepared views were used. With a second set built over them,
  // the pictures could still match.
  ASSERT_EQ(editor()->window()->findChildren<QWidget *>("iToolBar").size(), 1);
  const QImage prepared = editorPicture();
  EXPECT_EQ(prepared, built);
  // Pictures of both, to look at.
  if (const QString shots = qEnvironmentVariable("KORVEL_SCREENSHOT_DIR"); !shots.isEmpty()) {
    const QString look = GetParam() ? "dark" : "light";
    built.save(shots + "/editor_built_" + look + ".png");
    prepared.save(shots + "/editor_prepared_" + look + ".png");
  }
}

INSTANTIATE_TEST_SUITE_P(Appearance, PreparedViews, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "dark" : "light"; });

// The earlier capture leaves a picture behind that a cancelled grab could pick up by mistake. The
// second command must start a selection, making two in all, and yet end with no editor and a null
// selected image.
TEST_F(CaptureRoad, CancelledGrabOpensNothingEvenAfterAnEarlierCapture) {
  captureRegion(patternImage(120, 80));
  ASSERT_NE(editor(), nullptr);
  editor()->setIsSaved(true);
  app->DismissCanvasWindowController();
  ASSERT_EQ(editor(), nullptr);

  grabber.answers << platform::GrabResult::cancelled(); // the user pressed Escape
  app->Click();
  settle();
  EXPECT_EQ(grabber.regionSelections, 2);
  EXPECT_EQ(editor(), nullptr);
  EXPECT_FALSE(app->isCanvasLoaded);
  EXPECT_TRUE(app->GetSelectedImage().isNull());
  EXPECT_TRUE(prompts.asked.isEmpty()) << "a cancel says nothing";
}

// Every grab command ends the same way for each outcome of the grab: a
// picture opens the editor, a cancel ends quietly, a failure (never taken
// for a cancel) is shown with its reason and opens nothing.
TEST_F(CaptureRoad, EachGrabOutcomeOfEachCommandEndsItsOwnWay) {
  // Three commands against four outcomes make twelve runs. A grab reported as captured but holding
  // a null picture counts as a failure with its own reason, so it does not open an empty editor.
  const struct Command {
    const char *name;
    std::function<void(AppDelegate *)> run;
  } commands[] = {
      {"region", [](AppDelegate *a) { a->Click(); }},
      {"full screen", [](AppDelegate *a) { a->FullScreenCapture(); }},
      {"fixed region", [](AppDelegate *a) { a->clickScreenShotWithRegion(QRect(10, 21, 64, 48)); }},
  };
  const struct Outcome {
    const char *name;
    platform::GrabResult result;
    bool opensEditor;
    QStringList asked;
  } outcomes[] = {
      {"picture", platform::GrabResult::captured(patternImage(64, 48)), true, {}},
      {"cancel", platform::GrabResult::cancelled(), false, {}},
      {"failure",
       platform::GrabResult::failed("The desktop did not allow the screenshot."),
       false,
       {"error:The screen could not be captured. The desktop did not allow the screenshot."}},
      {"no picture",
       platform::GrabResult::captured(QImage()),
       false,
       {"error:The screen could not be captured. The screen gave no picture."}},
  };
  for (const Command &command : commands) {
    for (const Outcome &outcome : outcomes) {
      SCOPED_TRACE(std::string(command.name) + ": " + outcome.name);
      prompts.asked.clear();
      // Assigning replaces the queue instead of adding to it, so an answer left over by a failed
      // round cannot feed the next one. An empty queue afterwards proves that the command did
      // reach the grabber.
      grabber.answers = {outcome.result};
      command.run(app);
      settle();
      EXPECT_TRUE(grabber.answers.isEmpty()) << "the command grabbed";
      EXPECT_EQ(prompts.asked, outcome.asked);
      EXPECT_EQ(editor() != nullptr, outcome.opensEditor);
      if (editor()) {
        EXPECT_EQ(editor()->graphicView()->image(), patternImage(64, 48));
        // Marking the editor saved and dismissing it leaves nothing open for the next round. An
        // unsaved editor would make the following command ask about saving instead of grabbing.
        editor()->setIsSaved(true);
        app->DismissCanvasWindowController();
      }
      ASSERT_EQ(editor(), nullptr);
    }
  }
}

TEST_F(CaptureRoad, SavedEditorWhoseUploadRunsBlocksCaptures) {
  captureRegion(patternImage(100, 100));
  editor()->setIsSaved(true);
  editor()->window()->hide(); // off the screen while its upload runs
  grabber.answers << platform::GrabResult::captured(patternImage(50, 50));
  app->Click();
  app->FullScreenCapture();
  settle();
  // The one selection is the capture that opened the editor. Both later commands end before the
  // grabber, and the queued 50 by 50 picture stays unused. What sets this apart from the next test
  // is that the saved editor's window is hidden.
  EXPECT_EQ(grabber.regionSelections, 1);
  EXPECT_EQ(grabber.fullScreenGrabs, 0);
  EXPECT_FALSE(prompts.asked.contains("save"));
}

// A saved editor still on the screen (its GIF or image was written to a
// file) is neither asked about nor kept: the next capture replaces it.
TEST_F(CaptureRoad, SavedEditorOnTheScreenIsReplacedWithoutAQuestion) {
  captureRegion(patternImage(100, 100));
  QPointer<CanvasWindowController> first = editor();
  first->setIsSaved(true);
  const QImage next = patternImage(50, 40, QColor(20, 90, 200));
  captureRegion(next);
  EXPECT_FALSE(prompts.asked.contains("save"));
  EXPECT_EQ(grabber.regionSelections, 2);
  ASSERT_NE(editor(), nullptr);
  // Holds whether or not the first editor has been deleted: if it has, the QPointer gives null,
  // and the new editor was just checked not to be null.
  EXPECT_NE(editor(), first.data());
  EXPECT_EQ(editor()->graphicView()->image(), next);
}

struct UnsavedCase {
  const char *name;
  bool fullScreen;
  // The button as a number, the same in all prompts here: 0 cancels, -1 goes on without saving and
  // 1 accepts, which means saving in this question.
  int code;
  bool expectNewCapture;
  bool expectSameEditor;
  QStringList expectErrors;
};

class UnsavedEditorQuestion : public CaptureRoad,
                              public ::testing::WithParamInterface<UnsavedCase> {};

TEST_P(UnsavedEditorQuestion, AnswerDecides) {
  const UnsavedCase &c = GetParam();
  captureRegion(patternImage(200, 100));
  CanvasWindowController *first = editor();
  ASSERT_NE(first, nullptr);

  grabber.answers << platform::GrabResult::captured(patternImage(64, 48, Qt::red));
  c.fullScreen ? app->FullScreenCapture() : app->Click();
  settle();
  // The question is up but unanswered. Until the answer comes, the alert flag holds back further
  // commands and the editor's close button is off, so the editor in question cannot be closed from
  // under it.
  ASSERT_EQ(prompts.asked.last(), "save");
  EXPECT_TRUE(app->isAlertLoaded);
  EXPECT_FALSE(first->closeButtonEnabled());
  // A second command while the question is up asks nothing more.
  app->Click();
  EXPECT_EQ(prompts.asked.count("save"), 1);

  prompts.answer(c.code);
  settle();
  EXPECT_FALSE(app->isAlertLoaded);
  const int grabs = grabber.regionSelections + grabber.fullScreenGrabs;
  // The capture that opened the first editor counts as one grab. A total of 2 therefore means the
  // waiting command went on after the answer, and 1 means it was dropped.
  EXPECT_EQ(grabs, c.expectNewCapture ? 2 : 1);
  if (c.expectSameEditor) {
    EXPECT_EQ(editor(), first);
    EXPECT_TRUE(first->closeButtonEnabled());
    EXPECT_EQ(editor()->getCurrentImage(), patternImage(200, 100)); // nothing lost
  } else {
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->getCurrentImage(), patternImage(64, 48, Qt::red));
    EXPECT_TRUE(app->isCanvasLoaded);
  }
  QStringList errors;
  for (const QString &a : prompts.asked)
    if (a.startsWith("error:"))
      errors << a;
  EXPECT_EQ(errors.size(), c.expectErrors.size());
}

// Answering Save leads to an upload that is refused, so the editor stays as it does after a
// cancel, but with this one error shown. Losing the capture here would break the promise in the
// message.
const QString kUploadMissing =
    "error:Uploading to Korvel is not available yet. Your capture is still open.";

INSTANTIATE_TEST_SUITE_P(
    Gates, UnsavedEditorQuestion,
    ::testing::Values(
        UnsavedCase{"RegionCancel", false, 0, false, true, {}},
        UnsavedCase{"RegionDontSave", false, -1, true, false, {}},
        UnsavedCase{"RegionSaveKeepsTheEditor", false, 1, false, true, {kUploadMissing}},
        UnsavedCase{"FullCancel", true, 0, false, true, {}},
        UnsavedCase{"FullDontSave", true, -1, true, false, {}},
        UnsavedCase{"FullSaveKeepsTheEditor", true, 1, false, true, {kUploadMissing}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CaptureRoad, ScreenAccessMissingShowsTheAlertInsteadOfGrabbing) {
  // The permission is looked at before the selection begins, so the user is not made to choose a
  // region that could not be read.
  grabber.allowed = false;
  app->Click();
  settle();
  EXPECT_EQ(prompts.asked, QStringList{"access"});
  EXPECT_EQ(grabber.regionSelections, 0);
}

TEST_F(CaptureRoad, FixedRegionFrameWindowThatDoesNotExistYetIsReported) {
  app->ClickFixedRegionCapture(2);
  EXPECT_TRUE(waitUntil([&] { return !prompts.asked.isEmpty(); }));
  // The chosen index is kept on the delegate even though the frame window cannot be shown.
  EXPECT_EQ(app->selectedRegioncaptureindex, 2);
  EXPECT_EQ(prompts.asked,
            QStringList{"error:The fixed-region frame window is not available yet."});
}

TEST_F(CaptureRoad, FixedRegionGrabCapturesExactlyTheRectangle) {
  grabber.answers << platform::GrabResult::captured(patternImage(320, 280));
  app->clickScreenShotWithRegion(QRect(10, 21, 320, 280));
  // No settle() is needed: with no frame on the screen the grab and the opening of the editor
  // happen within the call. The rectangle reaches the grabber unchanged, with no rounding or
  // clipping.
  EXPECT_EQ(grabber.rectsAsked, QList<QRect>{QRect(10, 21, 320, 280)});
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->graphicView()->image(), patternImage(320, 280));
}

TEST_F(CaptureRoad, FixedRegionFrameIsOffTheScreenBeforeItsRegionIsRead) {
  neighbours.frameUp = true;
  // Starts as true, so the check below fails if the grabber's hook never runs, as well as when the
  // frame is still up.
  bool frameUpAtGrab = true;
  grabber.beforeRectGrab = [&] { frameUpAtGrab = neighbours.frameUp; };
  grabber.answers << platform::GrabResult::captured(patternImage(320, 280));
  app->clickScreenShotWithRegion(QRect(10, 21, 320, 280));
  // The frame is closed at once, but the region is read later, after the call has returned.
  // Reading it straight away could catch the frame itself, as the windows below need a moment to
  // be painted again.
  EXPECT_TRUE(neighbours.calls.contains("closeFixedRegionFrame"));
  EXPECT_TRUE(grabber.rectsAsked.isEmpty())
      << "read before the windows under the frame are redrawn";
  ASSERT_TRUE(waitUntil([&] { return !grabber.rectsAsked.isEmpty(); }));
  EXPECT_FALSE(frameUpAtGrab);
  EXPECT_EQ(grabber.rectsAsked, QList<QRect>{QRect(10, 21, 320, 280)});
  ASSERT_TRUE(waitUntil([&] { return editor() != nullptr; }));
}

TEST(RegionOverlay, SizeTagShowsThePixelsTheCaptureWillHave) {
  // The tag shows device pixels, not the points the user drags over. At a ratio of 1.5, the origin
  // (10, 20) becomes (15, 30), and 501 by 301 points give 751.5 by 451.5, which must come out as
  // 752 by 452. The tag is made from the same rectangle as the capture, so the two cannot
  // disagree.
  const struct {
    QRect points;
    qreal dpr;
    QRect pixels;
    const char *tag;
  } cases[] = {
      {QRect(0, 0, 500, 300), 2.0, QRect(0, 0, 1000, 600), "1000 × 600"},
      {QRect(10, 20, 500, 300), 1.0, QRect(10, 20, 500, 300), "500 × 300"},
      {QRect(10, 20, 501, 301), 1.5, QRect(15, 30, 752, 452), "752 × 452"},
  };
  for (const auto &c : cases) {
    const QRect px = platform::RegionSelectionOverlay::pixelRect(c.points, c.dpr);
    EXPECT_EQ(px, c.pixels) << c.dpr;
    EXPECT_EQ(platform::RegionSelectionOverlay::sizeLabel(px.size()), QString::fromUtf8(c.tag));
  }
}

TEST(FixedRegionPlacement, PositionsOnTheScreen) {
  // The screen begins at x = 100, as a second monitor might, so a placement that ignored the
  // origin would fail. Centred: 100 + (1920 - 1024) / 2 = 548 and (1080 - 768) / 2 = 156. Bottom
  // right: 100 + 1920 - 1024 = 996 and 1080 - 768 = 312. An unknown position name falls back to
  // the top left corner.
  const QRect screen(100, 0, 1920, 1080);
  const QSize size(1024, 768);
  EXPECT_EQ(platform::placeFixedRegion(size, "Center", screen), QRect(548, 156, 1024, 768));
  EXPECT_EQ(platform::placeFixedRegion(size, "Top Left", screen), QRect(100, 0, 1024, 768));
  EXPECT_EQ(platform::placeFixedRegion(size, "Bottom Right", screen), QRect(996, 312, 1024, 768));
  EXPECT_EQ(platform::placeFixedRegion(size, "Somewhere", screen), QRect(100, 0, 1024, 768));
}

// ---- webcam ----

TEST_F(CaptureRoad, WebcamReplacesThePreviousWindowByDismissingIt) {
  app->startCamCapture(1);
  app->startCamRecoding(0);
  // The dismissal comes before the opening on each call, even on the first, when the test has
  // opened no webcam window yet. The camera index is passed through as given.
  EXPECT_EQ(neighbours.calls, (QStringList{"DismissWebCamController", "openWebcam:still:1",
                                           "DismissWebCamController", "openWebcam:movie:0"}));
  neighbours.webcamAvailable = false;
  app->startCamCapture(0);
  EXPECT_EQ(prompts.asked, QStringList{"error:Webcam capture is not available yet."});
}

// ---- strip ----

TEST_F(CaptureRoad, StripFollowsTheSettingAndTheWidthRule) {
  const QImage capture = patternImage(500, 100);
  // Equal cache keys mean the very same image came back, with its pixels neither copied nor
  // changed.
  EXPECT_EQ(info->mergeAppInfoWithImage(capture).cacheKey(), capture.cacheKey()) << "setting off";
  setSettings(1, 1);
  struct Row {
    int width;
    int expectWidth;
    int stripHeight;
  };
  // Up to a width of 500 the strip is 64 pixels high, and from 501 it is 36. A capture of 200 is
  // too narrow for the texts, so the result is widened to 360 with the capture centred: (360 -
  // 200) / 2 = 80 pixels on the left. One of 400 keeps its width.
  for (const Row &r :
       {Row{500, 500, 64}, Row{501, 501, 36}, Row{200, 360, 64}, Row{400, 400, 64}}) {
    const QImage merged = info->mergeAppInfoWithImage(patternImage(r.width, 100));
    EXPECT_EQ(merged.size(), QSize(r.expectWidth, 100 + r.stripHeight)) << r.width;
    // The capture itself is whole: none of it is cut.
    const int left = (r.expectWidth - r.width) / 2;
    EXPECT_EQ(merged.copy(left, 0, r.width, 100).convertToFormat(QImage::Format_RGB32),
              patternImage(r.width, 100))
        << r.width;
  }
}

TEST_F(CaptureRoad, StripNamesTheWindowUnderThePointer) {
  platform::WindowListEntry editorWin{1, 42, "Writer", "notes.txt", QRect(0, 0, 800, 600), 0, {}};
  platform::WindowListEntry term{2, 7, "Terminal", "bash", QRect(0, 0, 1920, 1080), 0, {}};
  // Process 42 is in front and its window comes first in the list, but that window covers just 800
  // by 600. A pointer at (1000, 700) lies outside it and inside the terminal, so a small region
  // must be credited to the terminal and not simply to the front application.
  windows->front = 42;
  windows->windows = std::vector{editorWin, term};

  desk.pointer = QPoint(1000, 700); // outside the front application's window
  auto found = info->findCapturedAppWindow(QSizeF(300, 200), desk);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->ownerName, "Terminal");

  // A capture as large as the screen is credited to the front application, although the pointer is
  // still over the terminal.
  found = info->findCapturedAppWindow(QSizeF(1920, 1080), desk); // full screen: the front app
  ASSERT_TRUE(found);
  EXPECT_EQ(found->windowName, "notes.txt");

  // An empty list yields no window, and the application and title texts are then empty. The device
  // text does not depend on a window and remains.
  windows->windows = std::vector<platform::WindowListEntry>{}; // over the desktop
  EXPECT_FALSE(info->findCapturedAppWindow(QSizeF(300, 200), desk));
  const auto texts = ImageInfoManager::capturedAppInfo(std::nullopt);
  EXPECT_TRUE(texts.appName.isEmpty() && texts.windowTitle.isEmpty());
  EXPECT_FALSE(ImageInfoManager::deviceText().isEmpty());
}

// ---- clipboard ----

TEST_F(CaptureRoad, AutoCopyPutsTheCaptureOnTheClipboard) {
  setSettings(0, 0);
  QGuiApplication::clipboard()->setText("before");
  captureRegion(patternImage(90, 60));
  // With auto-copy off, a capture leaves the user's clipboard alone. The text set beforehand is
  // what shows it.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

  app->DismissCanvasWindowController();
  setSettings(0, 1);
  captureRegion(patternImage(90, 60, Qt::green));
  const QMimeData *data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data && data->hasImage());
  // The old text must be gone, or a program that prefers text would paste "before" instead of the
  // capture. The picture is offered both as an image and as PNG bytes; the latter are decoded here
  // to show that they carry the same pixels.
  EXPECT_FALSE(data->hasText());
  EXPECT_EQ(qvariant_cast<QImage>(data->imageData()), patternImage(90, 60, Qt::green));
  QImage fromPng;
  ASSERT_TRUE(fromPng.loadFromData(data->data("image/png"), "PNG"));
  EXPECT_EQ(fromPng.convertToFormat(QImage::Format_RGB32), patternImage(90, 60, Qt::green));
}

TEST_F(CaptureRoad, FullScreenCopiesTheScreenWithoutTheStrip) {
  setSettings(1, 1);
  grabber.answers << platform::GrabResult::captured(patternImage(640, 360));
  app->FullScreenCapture();
  settle();
  ASSERT_NE(editor(), nullptr);
  // A width of 640 is over 500, so the strip adds 36 rows: 360 + 36 = 396. The strip goes into the
  // editor's picture alone, and the clipboard keeps the 360 rows of the screen.
  EXPECT_EQ(app->GetSelectedImage().size(), QSize(640, 396));
  EXPECT_EQ(qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData()).size(),
            QSize(640, 360));
}

// The image-info strip goes under a screen grab in the grab's own memory;
// the clipboard's copy (the grab alone) keeps its pixels.
TEST_F(CaptureRoad, StripIsWrittenUnderTheGrabWithoutTouchingIt) {
  setSettings(1, 1);
  const QSize screenSize(1600, 900); // 5.8 MB: a screen-sized image
  // The 64 extra rows leave room for the taller of the two strips below the grab. That spare room
  // is what lets the strip be written without moving the grab to a larger block of memory.
  platform::reserveLargeImages(screenSize + QSize(0, 64), QImage::Format_RGB32, 2);
  // The reserve goes back to none however the test ends.
  const std::shared_ptr<void> noReserve(
      nullptr, [](void *) { platform::reserveLargeImages(QSize(), QImage::Format_RGB32, 0); });
  QImage grab = platform::makeLargeImage(screenSize, QImage::Format_RGB32);
  grab.fill(QColor(10, 200, 30));
  // A deep copy, so it keeps the original pixels even if the shared memory of the grab is written
  // to later.
  const QImage expected = grab.copy();
  grabber.answers << platform::GrabResult::captured(grab);
  // Lets go of the test's own hold on the pixels. QImage shares its data between copies, and an
  // extra holder could force a copy when the strip is written, which would spoil what is measured
  // here.
  grab = QImage();
  app->FullScreenCapture();
  settle();
  ASSERT_NE(editor(), nullptr);
  const QImage selected = app->GetSelectedImage();
  EXPECT_EQ(selected.size(), QSize(1600, 936));
  const QImage copied =
      qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
  EXPECT_EQ(copied, expected);
  // The same start address means the taller picture and the clipboard's picture lie in one block:
  // the clipboard sees rows 0 to 899, and the strip takes rows 900 to 935 behind them.
  EXPECT_EQ(selected.constBits(), copied.constBits()) << "the strip was copied with the grab";
  EXPECT_EQ(selected.copy(0, 0, 1600, 900), expected);
  // Row 920 lies inside the strip. If it still had the grab's green, the picture would have grown
  // without anything being drawn there.
  EXPECT_NE(selected.pixel(800, 920), qRgb(10, 200, 30)) << "no strip under the grab";
  road->dismissCanvas();
}

// The editor's first frame is its final one: the menu bar is in the window
// before it shows, and the scroll bars a large capture needs are in place
// as soon as it shows.
TEST_F(CaptureRoad, EditorIsLaidOutBeforeItsFirstFrame) {
  // Starts as true, the failing value, so the test also fails if the menus are never attached.
  bool visibleAtMenus = true;
  neighbours.onAttachEditorMenus = [&] {
    visibleAtMenus = editor() && editor()->window()->isVisible();
  };
  bool scrollBarsAtOpen = false;
  QObject::connect(road.get(), &CaptureController::editorOpened, [&](CanvasWindowController *e) {
    // Read inside the signal rather than after settle(), because scroll bars that appear a moment
    // later would look right by the end of the test and still have made the first frame jump.
    scrollBarsAtOpen = e->zoomingScrollView()->horizontalScrollBar()->isVisible() &&
                       e->zoomingScrollView()->verticalScrollBar()->isVisible();
  });
  // Larger than the 1440 by 900 screen in both directions, so both scroll bars are needed.
  grabber.answers << platform::GrabResult::captured(patternImage(2400, 1500));
  app->FullScreenCapture();
  settle();
  ASSERT_NE(editor(), nullptr);
  EXPECT_FALSE(visibleAtMenus);
  EXPECT_TRUE(scrollBarsAtOpen);
}

class Paste : public CaptureRoad {
protected:
  void putFile(const QString &path) {
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
  }
  QTemporaryDir dir;
};

TEST_F(Paste, ImageOpensTheEditor) {
  QGuiApplication::clipboard()->setImage(patternImage(70, 50));
  app->pasteFromClipboard();
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->graphicView()->image(), patternImage(70, 50));
}

TEST_F(Paste, FileIsOpenedUnderItsExactName) {
  // "%20" is part of the real name: it must not be decoded to a space.
  const QString path = dir.filePath("shot%20one.PNG");
  ASSERT_TRUE(patternImage(33, 22).save(path, "PNG"));
  // The file URL writes the percent sign itself as "%25", so the name has to be turned back into a
  // path exactly once. A second decoding would look for "shot one.PNG", which does not exist. The
  // capital extension has to be accepted as well.
  putFile(path);
  app->pasteFromClipboard();
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->getCurrentImage().size(), QSize(33, 22));
  EXPECT_TRUE(neighbours.calls.contains("dismissShareFileWindow"));
}

TEST_F(Paste, OnlyRegularImageFilesAreOpened) {
  const QString text = dir.filePath("notes.txt");
  // Opening for writing creates the file, and the temporary object closes it again at once. Empty
  // as it is, the extension alone is enough to have it refused.
  QFile(text).open(QIODevice::WriteOnly);
  putFile(text);
  app->pasteFromClipboard();
  EXPECT_EQ(prompts.asked.last(), "error:There is not any image file copied to clipboard");

  const QString folder = dir.filePath("folder.png");
  // A folder whose name ends like a picture passes a check of the extension, so a separate check
  // for a regular file has to turn it away.
  QDir().mkpath(folder);
  putFile(folder);
  app->pasteFromClipboard();
  EXPECT_EQ(prompts.asked.last(), "error:Only image files can be opened.");

  const QString fake = dir.filePath("fake.png");
  QFile f(fake);
  f.open(QIODevice::WriteOnly);
  // Gets past the checks of name and file type and fails when the picture is decoded. The message
  // then names the file, and no editor opens for any of the three.
  f.write("not a png");
  f.close();
  putFile(fake);
  app->pasteFromClipboard();
  EXPECT_TRUE(prompts.asked.last().startsWith("error:The file \"fake.png\""));
  EXPECT_EQ(editor(), nullptr);
}

TEST_F(Paste, TextOpensTheShareFilesWindow) {
  QGuiApplication::clipboard()->setText("hello");
  app->pasteFromClipboard();
  // Text is neither a picture nor a file, so pasting goes to the share window and leaves the
  // editor out of it.
  EXPECT_EQ(neighbours.calls, QStringList{"showShareFileWindow"});
  EXPECT_EQ(editor(), nullptr);
}

TEST_F(Paste, AsksBeforeReplacingAnUnsavedEditor) {
  captureRegion(patternImage(200, 100));
  CanvasWindowController *first = editor();
  // Set after the capture, because auto-copy is on and the capture would otherwise overwrite it
  // with its own picture.
  QGuiApplication::clipboard()->setImage(patternImage(70, 50));
  app->pasteFromClipboard();
  EXPECT_EQ(prompts.asked, QStringList{"save"});
  EXPECT_EQ(editor(), first);
  // The paste goes on within the answer itself, without a turn of the event loop, and puts the 70
  // by 50 picture in place of the unsaved one.
  prompts.answer(-1);
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->getCurrentImage().size(), QSize(70, 50));
}

// ---- escape decoder ----

TEST(EscapeDecoder, DecodesEachSequenceOnce) {
  // The text is read once, and what a sequence decodes to is not read again: "&amp;lt;" gives
  // "&lt;" and not "<", and "%2520" gives "%20" and not a space. Letter case counts, so "%3F" is
  // decoded while "%3f" and "&AMP;" stay. Incomplete sequences such as "&" and "%2" pass through
  // as they are. The mixed form "&%23;" is taken as one sequence and gives "#".
  const std::pair<const char *, const char *> table[] = {
      {"&amp;lt;", "&lt;"},  {"%2520", "%20"},
      {"%3f", "%3f"},        {"&#39;s", "'s"},
      {"a%20b", "a b"},      {"&quot;x&#34;", "\"x\""},
      {"&%23;&%24;", "#$"},  {"%5Ba%5D%3F", "[a]?"},
      {"&#47;&#92;", "/\\"}, {"%22%25", "\"%"},
      {"&gt;&lt;", "><"},    {"&AMP;", "&AMP;"},
      {"plain", "plain"},    {"&", "&"},
      {"%2", "%2"},          {"", ""},
  };
  for (const auto &[in, out] : table)
    EXPECT_EQ(AppDelegate::QV_DecodeSpecialChars(QString::fromUtf8(in)), QString::fromUtf8(out))
        << in;
}

// ---- update answer ----

// One answer of the version check, read by the tray and by Preferences'
// "Check for Updates", over both stored states: what "force_update" and
// "UPDATE_URL" become, whether the tray offers the update, what the next
// capture command does, and where the Preferences check ends.
enum class Prefs { UpToDate, Downloading, CouldNotCheck };

struct UpdateRow {
  const char *name;
  std::optional<QVariantMap> answer; // nullopt: the check failed
  bool offered;                      // the tray shows the update alert
  std::optional<bool> forcedAfter;   // nullopt: the stored flag is kept
  bool storesUrl;                    // "UPDATE_URL" becomes the answer's address
  Prefs prefs;
};

// GoogleTest finds this by its name and argument type and prints the row's name in failure
// messages in place of its raw bytes.
void PrintTo(const UpdateRow &r, std::ostream *os) {
  *os << r.name;
}

const QString kInstaller = "https://updates.invalid/korvel-2.10.0.deb";

// The values are variants because their types matter to the decision: "found" counts as the text
// "true" but not as the boolean true, while "force" is accepted as a boolean, a number or text.
QVariantMap versionAnswer(const QVariant &version, const QVariant &found, const QVariant &force) {
  return {{"app_version", version},
          {"greater_version_found", found},
          {"force_update", force},
          {"url", kInstaller},
          {"message", ""}};
}

class UpdateAnswerTable : public CaptureRoad,
                          public ::testing::WithParamInterface<std::tuple<UpdateRow, bool>> {};

TEST_P(UpdateAnswerTable, Decides) {
  const auto &[r, forcedBefore] = GetParam();
  auto &d = platform::UserDefaults::standard();
  // Both halves of the test change these stored values, so they are put back before each half.
  // Otherwise Preferences would be judged on what the tray's half had left behind.
  const auto reset = [&] {
    d.setValue("force_update", forcedBefore);
    d.setValue("UPDATE_URL", "https://updates.invalid/old.deb");
    d.setValue("app_version", "2.9.5");
  };
  // A row without a value of its own expects the stored flag to survive, whichever of the two
  // states the run started with.
  const bool forcedAfter = r.forcedAfter.value_or(forcedBefore);
  const QString urlAfter = r.storesUrl ? kInstaller : "https://updates.invalid/old.deb";

  // The tray's answer.
  reset();
  app->checkForUpdateResponse(r.answer);
  // Read after the answer was handled: the answer's version where it has one, else the earlier
  // 2.9.5. A forced update that survives a failed check is thus announced as 2.9.5.
  const QString version = d.stringForKey("app_version");
  EXPECT_EQ(prompts.asked, r.offered ? QStringList{"update:" + version} : QStringList{});
  EXPECT_EQ(d.boolForKey("force_update"), forcedAfter);
  EXPECT_EQ(d.stringForKey("UPDATE_URL"), urlAfter);
  if (r.answer && r.answer->contains("app_version"))
    EXPECT_EQ(version, r.answer->value("app_version").toString());
  // A failed check is the one outcome after which the tray signs the user in silently. An answer
  // without a version does not do this.
  EXPECT_EQ(neighbours.calls.contains("signInSilently"), !r.answer);

  // The next capture command: the forced-update alert, or the capture.
  prompts.asked.clear();
  // Drops the tray's unanswered offer, so the later answer reaches the new alert. The offer does
  // not hold back captures: in the newer but not forced rows the next command still has to grab.
  prompts.pending.clear();
  app->Click(); // the grabber answers a cancel
  settle();
  if (forcedAfter) {
    EXPECT_EQ(prompts.asked, QStringList{"update:" + version});
    EXPECT_EQ(grabber.regionSelections, 0);
    // Cancels the alert, which ends it before the Preferences half begins.
    prompts.answer(0);
  } else {
    EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.asked.join('|').toStdString();
    EXPECT_EQ(grabber.regionSelections, 1);
  }

  // The same answer to Preferences' check.
  reset();
  UpdateCheck check;
  // Has to be connected before the answer is handled, since it counts just the signals sent after
  // it was made.
  QSignalSpy popover(&check, &UpdateCheck::popoverRequested);
  check.checkForUpdateResponse(r.answer);
  EXPECT_EQ(d.boolForKey("force_update"), forcedAfter);
  EXPECT_EQ(d.stringForKey("UPDATE_URL"), urlAfter);
  switch (r.prefs) {
  case Prefs::UpToDate:
    // The popover is how Preferences says that nothing newer exists, so the status line stays
    // empty. A failed check does the opposite: no popover, and the reason in the status line.
    EXPECT_EQ(popover.count(), 1);
    EXPECT_EQ(check.state(), UpdateCheck::State::Idle);
    EXPECT_FALSE(check.isSpinning());
    EXPECT_TRUE(check.statusText().isEmpty());
    break;
  case Prefs::Downloading:
    EXPECT_EQ(popover.count(), 0);
    EXPECT_EQ(check.state(), UpdateCheck::State::Downloading);
    EXPECT_EQ(check.statusText(), "Downloading update.");
    // The installer address is refused here: the download ends, and with it
    // the forced update; the spinner stops with the reason.
    EXPECT_TRUE(waitUntil([&] { return check.state() == UpdateCheck::State::Failed; }, 15000));
    EXPECT_FALSE(check.isSpinning());
    EXPECT_TRUE(check.statusText().contains("not allowed")) << check.statusText().toStdString();
    EXPECT_FALSE(d.boolForKey("force_update"));
    break;
  case Prefs::CouldNotCheck:
    EXPECT_EQ(popover.count(), 0);
    EXPECT_EQ(check.state(), UpdateCheck::State::Idle);
    EXPECT_FALSE(check.isSpinning());
    EXPECT_TRUE(check.statusText().startsWith("Korvel could not check for updates."));
    break;
  }
}

// Each row runs twice, once from a stored forced update and once without. The rows that reach a
// decision must overwrite the flag: an equal version lifts an earlier force even when the answer
// itself says to force. The rows without a version must leave it as it was.
INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateAnswerTable,
    ::testing::Combine(
        ::testing::Values(
            // The running version is 2.9.0.
            UpdateRow{"Equal", versionAnswer("2.9.0", "true", true), false, false, false,
                      Prefs::UpToDate},
            UpdateRow{"EqualNotFound", versionAnswer("2.9.0", "false", false), false, false, false,
                      Prefs::UpToDate},
            UpdateRow{"Older", versionAnswer("2.8.12", "true", true), false, false, false,
                      Prefs::UpToDate},
            UpdateRow{"NewerForced", versionAnswer("2.10.0", "true", true), true, true, true,
                      Prefs::Downloading},
            UpdateRow{"NewerNotForced", versionAnswer("2.10.0", "true", false), true, false, false,
                      Prefs::Downloading},
            // The service itself says nothing newer is found.
            UpdateRow{"NewerNotFound", versionAnswer("3.0.0", "false", true), false, false, false,
                      Prefs::UpToDate},
            // Flag forms: "found" only as the text "true"; "force" as any true value.
            UpdateRow{"FoundAsBoolean", versionAnswer("3.0.0", true, true), false, false, false,
                      Prefs::UpToDate},
            UpdateRow{"ForceAsText", versionAnswer("2.10.0", "true", "true"), true, true, true,
                      Prefs::Downloading},
            UpdateRow{"ForceAsNumber", versionAnswer("2.10.0", "true", 1), true, true, true,
                      Prefs::Downloading},
            UpdateRow{"ForceTextFalse", versionAnswer("2.10.0", "true", "false"), true, false,
                      false, Prefs::Downloading},
            UpdateRow{"ForceMissing",
                      QVariantMap{{"app_version", "2.10.0"},
                                  {"greater_version_found", "true"},
                                  {"url", kInstaller}},
                      true, false, false, Prefs::Downloading},
            // Malformed versions read as nothing newer.
            UpdateRow{"VersionNotText", versionAnswer(QVariantList{3, 0}, "true", true), false,
                      false, false, Prefs::UpToDate},
            UpdateRow{"VersionEmpty", versionAnswer("", "true", true), false, false, false,
                      Prefs::UpToDate},
            // No version: nothing is decided.
            UpdateRow{"AppTypeNotFound", QVariantMap{{"message", "App type Not Found."}}, false,
                      std::nullopt, false, Prefs::UpToDate},
            UpdateRow{"OtherMessage", QVariantMap{{"message", "Try later"}}, false, std::nullopt,
                      false, Prefs::CouldNotCheck},
            UpdateRow{"Failed", std::nullopt, false, std::nullopt, false, Prefs::CouldNotCheck}),
        ::testing::Bool()),
    [](const auto &info) {
      // Gives names such as "Equal_WasForced", so a failure shows both the row and the state it
      // began in.
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "_WasForced" : "_WasFree");
    });

TEST_F(CaptureRoad, ANotForcedUpdateIsDownloadedFromItsOwnAnswer) {
  // The stored address belongs to a forced update; the alert of a newer,
  // not forced version downloads what that answer offers.
  auto &d = platform::UserDefaults::standard();
  d.setValue("UPDATE_URL", "https://updates.invalid/old.deb");
  app->checkForUpdateResponse(versionAnswer("2.10.0", "true", false));
  ASSERT_EQ(prompts.asked, QStringList{"update:2.10.0"});
  // Accepts the offer. The fake logs the address before it refuses to start the download, so the
  // choice of address can be checked without a transfer.
  prompts.answer(1);
  EXPECT_EQ(neighbours.downloads, QList<QUrl>{QUrl(kInstaller)});
}

TEST_F(CaptureRoad, DownloadThatCannotStartIsReported) {
  platform::UserDefaults::standard().setValue("force_update", true);
  platform::UserDefaults::standard().setValue("UPDATE_URL", "https://korvel.test/k.deb");
  // Puts up the state of a shown alert by hand, then ends it with 1, which accepts the update. The
  // fake refuses to start the download, and that refusal is what is followed here.
  app->isAlertLoaded = true;
  app->alertEnded_code_context(1);
  EXPECT_FALSE(app->isAlertLoaded);
  ASSERT_FALSE(prompts.asked.isEmpty());
  EXPECT_TRUE(
      prompts.asked.last().startsWith("error:The new version of Korvel could not be downloaded."));
  // A forced update that cannot be downloaded does not lock capture out.
  EXPECT_FALSE(platform::UserDefaults::standard().boolForKey("force_update"));
  // A failure that comes later, during the transfer, is reported too, with its reason at the end
  // of the message.
  app->downloadFailed("HTTP 404");
  EXPECT_TRUE(prompts.asked.last().endsWith("HTTP 404"));
}

TEST(VersionCompare, Numeric) {
  // The first version is the installed one and the second the offer. The parts are compared as
  // numbers, so 10 beats 9, where comparing them as text would put "1.2.10" before "1.2.9". Equal
  // versions are not newer.
  EXPECT_TRUE(UpdateAnswer::isNewerVersion("1.2.9", "1.2.10"));
  EXPECT_FALSE(UpdateAnswer::isNewerVersion("2.0", "2.0"));
  EXPECT_FALSE(UpdateAnswer::isNewerVersion("2.1", "2.0"));
  EXPECT_EQ(AppDelegate::getIntegerValueFromVersionString("2.3.1"), 231);
}

// ---- password and logout ----

TEST_F(CaptureRoad, PasswordLivesOnlyInTheKeyring) {
  ASSERT_TRUE(app->SetUserPassword("pa55"));
  EXPECT_EQ(app->GetUserPassword(), "pa55");
  // One entry in the keyring after setting a password, and further down no trace of it in the
  // settings file.
  EXPECT_EQ(keyring.entries.size(), 1);
  const QString settingsFile = platform::UserDefaults::standard().fileName();
  // Writes pending settings to disk first. Without it the file could lack the password merely
  // because it had not been written yet.
  platform::UserDefaults::standard().synchronize();
  QFile f(settingsFile);
  // The file may not exist, and then there is nothing in it to look for.
  if (f.open(QIODevice::ReadOnly)) {
    EXPECT_FALSE(f.readAll().contains("pa55"));
  }
  app->SetUserPassword(QString());
  EXPECT_TRUE(app->GetUserPassword().isEmpty());
}

TEST_F(CaptureRoad, LegacyAppCachePasswordIsLeftForTheKeyringOwner) {
  // The service provider moves an old app-cache password (Base64 or
  // encrypted) into the keyring; the capture road must not drop it first.
  auto &d = platform::UserDefaults::standard();
  const QVariantMap cache{{"UserID", "ann"}, {"password", "q1w2e3r4t5y6u7i8o9p0aa=="}};
  d.setValue("_setting_dict", cache);
  EXPECT_TRUE(app->GetUserPassword().isEmpty());
  app->SetUserPassword("new");
  // Setting a new password must leave the old dictionary as it was, entry for entry. The old entry
  // is also not read as a password, which the empty answer before this shows.
  EXPECT_EQ(d.dictionaryForKey("_setting_dict"), cache);
  EXPECT_EQ(app->GetUserPassword(), "new");
}

TEST_F(CaptureRoad, LogoutClosesTheListedWindowsAndForgetsTheAccount) {
  captureRegion(patternImage(80, 80));
  app->SetUserPassword("pa55");
  platform::UserDefaults::standard().setValue("_setting_dict",
                                              QVariantMap{{"UserID", "ann"}, {"DOMAIN", "d"}});
  // The capture before may have logged calls of its own. The list is compared whole further down,
  // so it has to begin with the logout.
  neighbours.calls.clear();
  app->logoutUser();
  EXPECT_NE(editor(), nullptr) << "runs a second later";
  // This is the last call of the logout, so once it is logged the complete sequence has run and
  // can be compared in order.
  ASSERT_TRUE(waitUntil([&] { return neighbours.calls.contains("resetStatusBar"); }));
  // The capture was never saved, yet logging out closes its editor without waiting for an answer.
  EXPECT_EQ(editor(), nullptr);
  EXPECT_FALSE(app->isCanvasLoaded);
  EXPECT_EQ(neighbours.calls,
            (QStringList{
                "clearSession", "dismissPreferenceWindow", "enableMenuItems:0", "cancelUploadItem",
                "DismissUploadWindowController", "ShowZCLoginWindowController",
                "dismissGalleryWindow", "dismissShareFileWindow", "dismissScreenCaptureWindow",
                "DismissWebCamController", "removeAllFileData", "SetStatusBar", "resetStatusBar"}));
  EXPECT_TRUE(keyring.entries.isEmpty());
  EXPECT_FALSE(platform::UserDefaults::standard().contains("_setting_dict"));
}

TEST(RandomString, AlphabetAndLength) {
  EXPECT_TRUE(AppDelegate::GenRandStringWithLength(0).isEmpty());
  // A negative length gives an empty string, just as zero does.
  EXPECT_TRUE(AppDelegate::GenRandStringWithLength(-3).isEmpty());
  const QString s = AppDelegate::GenRandStringWithLength(64);
  EXPECT_EQ(s.size(), 64);
  // Letters of other alphabets also pass isLetterOrNumber(), so the limit of 128 is needed to hold
  // the result to plain ASCII.
  for (QChar c : s)
    EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128);
}

// ---- movies and the GIF maker ----

TEST_F(CaptureRoad, MovieOpenerSizesTheEditorToTheTrack) {
  QTemporaryDir dir;
  const QString movie = dir.filePath("clip.mp4");
  if (!makeTestMovie(movie, QSize(320, 240), 5))
    GTEST_SKIP() << "ffmpeg not available";
  app->openRecordingCanvasWithVideoUrl(QUrl::fromLocalFile(movie));
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->opening().movie, QUrl::fromLocalFile(movie));
  EXPECT_EQ(app->getTrackDimentions(editor()->opening().movie), QSize(320, 240));
  EXPECT_TRUE(editor()->isVideo());
  EXPECT_TRUE(app->isVideo);
  // A movie's editor takes the whole visible screen; its canvas lies over
  // the movie at the track's size.
  EXPECT_EQ(editor()->lastWindowFrame(), QRectF(0, 0, 1440, 875));
  EXPECT_EQ(editor()->graphicView()->canvasSize(), QSizeF(320, 240));
  // A movie that cannot be read gives 0 by 0, which is not the same as a default QSize of -1 by
  // -1.
  EXPECT_EQ(app->getTrackDimentions(QUrl::fromLocalFile(dir.filePath("missing.mp4"))), QSize(0, 0));
}

// A finished recording goes through the recorders' hand-off to the
// editor's video mode, whose content is the video annotation mode.
TEST_F(CaptureRoad, ARecordingLandsInTheVideoAnnotationMode) {
  QTemporaryDir dir;
  const QString movie = dir.filePath("recording.mov");
  if (!makeTestMovie(movie, QSize(320, 240), 10))
    GTEST_SKIP() << "ffmpeg not available";
  output::video::OutputVideoHooks hooks;
  // Has to be in place before the movie opens, because the editor gets its video content through
  // these hooks.
  EditorVideoHooks::install(&hooks);
  RecorderBridge bridge(app);
  bridge.openRecordingCanvasWithVideoUrl(QUrl::fromLocalFile(movie));
  settle();
  ASSERT_NE(editor(), nullptr);
  auto *content = dynamic_cast<output::video::VideoEditorContent *>(editor()->videoContent());
  ASSERT_NE(content, nullptr);
  ASSERT_NE(content->mode(), nullptr);
  EXPECT_EQ(content->mode()->movie(), QUrl::fromLocalFile(movie));
  EXPECT_EQ(content->mode()->movieSize(), QSize(320, 240));
  // The annotations are drawn on the editor's own canvas and not on a second one laid over the
  // movie.
  EXPECT_EQ(content->mode()->annotations()->canvas(), editor()->graphicView());
  // A picture of the editor in video mode, to look at.
  if (const QString shots = qEnvironmentVariable("KORVEL_SCREENSHOT_DIR"); !shots.isEmpty()) {
    editor()->window()->show();
    QTest::qWait(1500);
    editor()->window()->grab().save(shots + "/editor_video_mode.png");
    QProcess::execute("import", {"-window", "root", shots + "/editor_video_mode_x.png"});
  }
  // Marked as saved so that closing asks nothing. The editor must be gone before the hooks are
  // taken out and their local object is destroyed.
  editor()->setIsSaved(true);
  editor()->closeThisWindow();
  settle();
  EXPECT_EQ(editor(), nullptr);
  EditorVideoHooks::install(nullptr);
}

// An uploaded file as the gallery hands it to an editor.
class TaggedRecord : public SelectedFileRecord {
public:
  QString m_tags() const override { return QStringLiteral("demo,clip"); }
};

// Two editors of different modes opened back to back: each shows, offers
// and uploads what it was opened with, never the other one's movie or file
// record (the record given with a movie from the gallery used to be dropped
// by the teardown of the image editor it replaced).
TEST_F(CaptureRoad, BackToBackEditorsShowAndUploadTheirOwnContent) {
  QTemporaryDir dir;
  const QString galleryMovie = dir.filePath("gallery.mp4");
  const QString recording = dir.filePath("recording.mov");
  // The sizes differ so that a mix-up of the two movies shows in the frame size as well as in the
  // path.
  const std::pair<QString, QString> movies[] = {{galleryMovie, "320x240"}, {recording, "176x144"}};
  for (const auto &[path, size] : movies)
    if (QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                     QStringLiteral("testsrc=size=%1:rate=5").arg(size),
                                     "-frames:v", "10", "-pix_fmt", "yuv420p", path}) != 0)
      GTEST_SKIP() << "ffmpeg not available";
  app->isReachable = true;
  output::video::OutputVideoHooks videoHooks;
  EditorVideoHooks::install(&videoHooks);
  EditorOutput output;
  EditorOutputHooks::install(&output);
  QList<NameTagDialog::Request> dialogs;
  NameTagDialog::setOpener([&](const NameTagDialog::Request &r) { dialogs << r; });
  // Runs when the test ends by whatever way, including a failed ASSERT. It is declared after the
  // hooks it removes, so it runs while they still exist, and it closes the editor first because
  // the editor may still use them.
  const std::shared_ptr<void> uninstall(nullptr, [this](void *) {
    road->dismissCanvas();
    EditorVideoHooks::install(nullptr);
    EditorOutputHooks::install(nullptr);
    NameTagDialog::setOpener({});
  });
  testing_support::RecordingUploadRoad uploads;
  const auto record = std::make_shared<TaggedRecord>();

  // What the open editor offers: its File menu's "Edit Name and Tags", and
  // the record that command hands the name-and-tags dialog.
  const auto offersRecord = [&]() -> std::shared_ptr<SelectedFileRecord> {
    app->createFileMenu();
    const MenuItemList &file = app->editorMenuBar()->fileItems();
    const bool listed = std::any_of(file.begin(), file.end(), [](const auto &item) {
      return item->action == "editNameAndTags";
    });
    dialogs.clear();
    editor()->EditNameAndTags();
    EXPECT_EQ(dialogs.size(), 1);
    const auto given = dialogs.isEmpty() ? nullptr : dialogs[0].fileRecord;
    // The menu and the dialog have to agree: the item is listed exactly when there is a record to
    // edit. The command opens the dialog even without a record, and then hands it none.
    EXPECT_EQ(listed, given != nullptr);
    return given;
  };
  const auto showsMovie = [&](const QString &path, QSize size) {
    ASSERT_NE(editor(), nullptr);
    EXPECT_TRUE(editor()->isVideo());
    EXPECT_EQ(editor()->opening().movie, QUrl::fromLocalFile(path));
    auto *content = dynamic_cast<output::video::VideoEditorContent *>(editor()->videoContent());
    ASSERT_TRUE(content && content->mode());
    EXPECT_EQ(content->mode()->movie(), QUrl::fromLocalFile(path));
    EXPECT_EQ(content->mode()->movieSize(), size);
    // Takes away the pause before an export, so the upload that follows does not have to wait for
    // it.
    content->mode()->exporter()->startDelayMs = 0;
  };
  // The movie's upload: exported, then handed to the road with its source.
  const auto uploadsMovie = [&](const QString &path) {
    const qsizetype before = uploads.uploads.size();
    EditorOutput::uploadMovieOf(*editor(), OutputUploadRequest());
    // The export runs on after the call returns, so the upload arrives later. An image is written
    // and handed over within the call, which is why its counterpart below checks the count at
    // once.
    ASSERT_TRUE(waitUntil([&] { return uploads.uploads.size() == before + 1; }, 60000));
    EXPECT_EQ(uploads.uploads.last().second.source, QUrl::fromLocalFile(path));
    // The exported file must still be there when the upload receives it, or there would be nothing
    // to send.
    EXPECT_TRUE(QFile::exists(uploads.uploads.last().first));
  };
  const auto uploadsImage = [&](QSize size) {
    const qsizetype before = uploads.uploads.size();
    output.QuickShareWithZelcor(*editor());
    ASSERT_EQ(uploads.uploads.size(), before + 1);
    EXPECT_EQ(QImage(uploads.uploads.last().first).size(), size);
  };

  // A movie from the gallery while an image editor is open.
  captureRegion(patternImage(40, 30));
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->mode(), EditorMode::Image);
  EXPECT_EQ(offersRecord(), nullptr);
  uploadsImage(QSize(40, 30));
  app->openRecordingCanvasWithVideoUrl(QUrl::fromLocalFile(galleryMovie), record);
  // The image was uploaded but is not marked as saved, so opening the movie asks first. The record
  // passed along with the movie has to survive both the wait for the answer and the closing of the
  // image editor.
  prompts.answer(-1); // the capture is not saved: "Don't save"
  settle();
  showsMovie(galleryMovie, QSize(320, 240));
  EXPECT_EQ(offersRecord(), record);
  uploadsMovie(galleryMovie);

  // A recording while the gallery's record is selected (an uploaded image
  // open in the editor).
  editor()->setIsSaved(true);
  app->openCanvasForImage(patternImage(24, 18), record);
  settle();
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->mode(), EditorMode::Image);
  EXPECT_EQ(offersRecord(), record);
  uploadsImage(QSize(24, 18));
  editor()->setIsSaved(true);
  RecorderBridge(app).openRecordingCanvasWithVideoUrl(QUrl::fromLocalFile(recording));
  settle();
  showsMovie(recording, QSize(176, 144));
  // The editor just replaced had a record and the recording comes with none. A record found here
  // would have leaked from the old editor, and the recording would be offered under another file's
  // name and tags.
  EXPECT_EQ(offersRecord(), nullptr);
  uploadsMovie(recording);
}

// Broken copies of a good movie: one cut off before its index box, one
// whose sample table points at the wrong bytes. Neither opens an editor
// (empty or black); both say the movie cannot be played, and an editor
// that was open stays.
TEST_F(CaptureRoad, AMovieThatCannotBePlayedOpensNoEditorAndSaysSo) {
  QTemporaryDir dir;
  const QString good = dir.filePath("good.mp4");
  if (!makeTestMovie(good, QSize(320, 240), 10))
    GTEST_SKIP() << "ffmpeg not available";
  QFile in(good);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray bytes = in.readAll();
  // In an MP4 file a box starts with four bytes of size followed by its four-letter type. The
  // search finds the type, so the box begins four bytes earlier, and cutting there removes the
  // index from its first byte on.
  const qsizetype moov = bytes.indexOf("moov");
  const qsizetype stsz = bytes.indexOf("stsz");
  ASSERT_GT(moov, 4);
  ASSERT_GT(stsz, moov);
  QByteArray scrambled = bytes;
  // stsz: version and flags, a common size of 0, the count, then one size
  // per sample: every size made wrong.
  const quint32 count = qFromBigEndian<quint32>(scrambled.constData() + stsz + 12);
  // Confirms that the count was read from the right place: the movie was made with 10 frames. A
  // wrong offset would have the loop overwrite unrelated bytes.
  ASSERT_EQ(count, 10u);
  // Writes sizes from 1 to 4000 that follow no real frame: the first is 332, and the second is 1 +
  // (7919 + 331) % 4000 = 251. The length of the file and the rest of its index stay intact, so
  // the damage shows when frames are read and not when the file is opened.
  for (quint32 i = 0; i < count; ++i)
    qToBigEndian<quint32>(1 + (i * 7919 + 331) % 4000, scrambled.data() + stsz + 16 + 4 * i);
  const struct {
    const char *name;
    QByteArray bytes;
  } cases[] = {{"no-index.mp4", bytes.left(moov - 4)}, {"scrambled.mp4", scrambled}};

  output::video::OutputVideoHooks hooks;
  EditorVideoHooks::install(&hooks);
  RecorderBridge bridge(app);
  app->openCanvasForImage(QImage(40, 30, QImage::Format_RGB32));
  settle();
  CanvasWindowController *open = editor();
  ASSERT_NE(open, nullptr);
  // A saved editor may be replaced without a question. It still has to stay when the movie turns
  // out to be broken, so the movie must be tried before the open editor is closed.
  open->setIsSaved(true);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(c.name);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.bytes);
    out.close();
    prompts.asked.clear();
    bridge.openRecordingCanvasWithVideoUrl(QUrl::fromLocalFile(path));
    settle();
    EXPECT_EQ(editor(), open) << "the open editor stays, no other opens";
    // One message for each broken movie: neither silence nor a second error from a later step.
    ASSERT_EQ(prompts.asked.size(), 1) << prompts.asked.join(" | ").toStdString();
    EXPECT_TRUE(prompts.asked[0].startsWith(
        QStringLiteral("error:The movie \"%1\" cannot be played.").arg(c.name)))
        << prompts.asked[0].toStdString();
  }
  // The good movie still opens.
  bridge.openRecordingCanvasWithVideoUrl(QUrl::fromLocalFile(good));
  settle();
  ASSERT_NE(editor(), nullptr);
  EXPECT_TRUE(editor()->isVideo());
  editor()->setIsSaved(true);
  editor()->closeThisWindow();
  settle();
  EditorVideoHooks::install(nullptr);
}

// A recording lies in the private temporary folder (on disk, not in
// memory) until the user decides about it: once its editor closes after a
// save or a "Don't save" it is removed; a recording the user has not
// decided about, and a movie of the user's own, are never removed.
TEST_F(CaptureRoad, ARecordingIsRemovedOnlyOnceTheUserSavedOrDiscardedIt) {
  QTemporaryDir dir;
  const QString source = dir.filePath("source.mov");
  if (!makeTestMovie(source, QSize(160, 120), 5))
    GTEST_SKIP() << "ffmpeg not available";
  const QString temp = platform::Folders::privateTemp();
  ASSERT_FALSE(temp.isEmpty());
  EXPECT_FALSE(temp.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")))
      << "recordings never go to the memory-backed runtime folder";
  output::video::OutputVideoHooks hooks;
  EditorVideoHooks::install(&hooks);
  RecorderBridge bridge(app);

  enum class Close { Saved, DontSave, Cancel, ReplacedDontSave, ReplacedAfterSave, Dismissed };
  // The last two columns are what counts: a recording goes once the user has saved or discarded
  // it, and a file outside the private folder stays even after the same steps.
  const struct {
    const char *name;
    Close how;
    bool ownRecording; // else a movie of the user's, outside the folder
    bool removed;
  } cases[] = {
      {"saved, then closed", Close::Saved, true, true},
      {"closed with Don't save", Close::DontSave, true, true},
      {"close cancelled", Close::Cancel, true, false},
      {"replaced by a capture with Don't save", Close::ReplacedDontSave, true, true},
      {"saved, then replaced", Close::ReplacedAfterSave, true, true},
      {"dismissed undecided (logout, quit)", Close::Dismissed, true, false},
      {"the user's own movie, saved, then closed", Close::Saved, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString movie = c.ownRecording
                              ? platform::Folders::makeUniqueTempFile("Korvel123", ".mov")
                              : dir.filePath(QStringLiteral("mine-%1.mov").arg(int(c.how)));
    ASSERT_FALSE(movie.isEmpty());
    // QFile::copy() refuses to overwrite, and making a unique temporary name may already have
    // created the file, so it is cleared away first.
    QFile::remove(movie);
    ASSERT_TRUE(QFile::copy(source, movie));
    prompts.asked.clear();
    // Questions left from the round before are dropped, so the answer given below reaches the one
    // asked in this round.
    prompts.pending.clear();
    bridge.openRecordingCanvasWithVideoUrl(QUrl::fromLocalFile(movie));
    settle();
    ASSERT_NE(editor(), nullptr);
    ASSERT_TRUE(editor()->isVideo());
    switch (c.how) {
    case Close::Saved:
      editor()->setIsSaved(true);
      editor()->closeThisWindow();
      break;
    case Close::DontSave:
      editor()->closeThisWindow();
      prompts.answer(-1);
      break;
    case Close::Cancel:
      editor()->closeThisWindow();
      prompts.answer(0);
      break;
    case Close::ReplacedDontSave:
      // The question about the unsaved recording comes up within this call, and the image opens
      // after the answer. The recording is then discarded just as if its own window had been
      // closed.
      app->openCanvasForImage(patternImage(40, 30));
      prompts.answer(-1);
      break;
    case Close::ReplacedAfterSave:
      editor()->setIsSaved(true);
      app->openCanvasForImage(patternImage(40, 30));
      break;
    case Close::Dismissed:
      app->DismissCanvasWindowController();
      break;
    }
    settle();
    EXPECT_EQ(QFile::exists(movie), !c.removed);
    // A cancelled close leaves the recording's editor open, and the two replacing cases leave an
    // image editor. Both are closed as saved, so the next round starts with none.
    if (editor()) {
      editor()->setIsSaved(true);
      editor()->closeThisWindow();
      settle();
    }
    ASSERT_EQ(editor(), nullptr);
    if (c.how == Close::Cancel) // decided only now: saved, then closed
      EXPECT_FALSE(QFile::exists(movie));
    // Clears away what was rightly kept: the recording dismissed undecided and the user's own
    // movie.
    QFile::remove(movie);
  }
  EditorVideoHooks::install(nullptr);
}

TEST_F(CaptureRoad, OnlyAMakerWithFramesAsksToSaveWhenItCloses) {
  app->openNextCreateGifCanvas();
  ASSERT_NE(editor(), nullptr);
  EXPECT_TRUE(app->isGif);
  // The maker holds no frames yet, so closing it has nothing to lose and goes through without a
  // question. With a single frame added, the same step has to ask.
  editor()->closeThisWindow();
  settle();
  EXPECT_FALSE(prompts.asked.contains("save")) << "no capture exists to save";
  EXPECT_EQ(editor(), nullptr);

  prompts.asked.clear();
  app->openCanvasInCreateGIForMovie({patternImage(10, 10)});
  ASSERT_NE(editor(), nullptr);
  editor()->closeThisWindow();
  settle();
  EXPECT_TRUE(prompts.asked.contains("save")) << "frames were added: they are a capture";
}

TEST_F(CaptureRoad, GifMakerOpenerSaysPlainlyItIsNotThereYet) {
  app->openCanvasInCreateGIForMovie({patternImage(10, 10)});
  // The editor opens and is marked as a GIF maker even though the error is shown, so the frames
  // handed over are not dropped.
  ASSERT_NE(editor(), nullptr);
  EXPECT_TRUE(app->isGif);
  EXPECT_EQ(prompts.asked, QStringList{"error:The GIF and movie maker is not available yet."});
}

} // namespace
