/*
 * Checks the state and helpers that the application object shares with the rest of the program.
 * Its step counter, tool settings and selected image are visible through EditorState as well, and
 * its capture operations go to whatever commands object is installed, so that test installs a
 * recording fake and takes it out again. The remaining tests run tables of inputs through static
 * functions for time text, video quality, versions, mail addresses, window placement and coloured
 * messages.
 */
#include "Fakes.h"

#include "appcore/AppDelegate.h"
#include "appcore/EditorState.h"

#include <gtest/gtest.h>

#include <QTemporaryFile>

#include <functional>

namespace {

TEST(SharedState, StepCounterClampsBelowZeroAndWrapsAbove999) {
  // Above 999 the counter restarts at 1 whatever the excess: 123456 gives 1, not a remainder. Zero
  // is kept and negative values become zero.
  struct Case {
    qint64 in;
    qint32 out;
  } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {999, 999}, {1000, 1}, {123456, 1}};
  AppDelegate *app = AppDelegate::getAppDelegate();
  for (const auto &c : cases) {
    app->setStepIncrementCounter(c.in);
    EXPECT_EQ(app->stepCounter, c.out) << c.in;
  }
}

// The tool settings the drawing library reads through EditorState are the
// application object's properties of the same names, not copies.
TEST(SharedState, ToolSettingsAreTheEditorState) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  EditorState &state = EditorState::shared();
  // The numbers all differ, so a setting tied to the wrong field would show up; the counter goes
  // through its setter and arrives as 1.
  app->strokeWidth = 7;
  app->eraserSize = 4;
  app->pixelateSize = 12;
  app->magnifyRatio = 2;
  app->stepRadius = 60;
  app->setStepIncrementCounter(1000);
  EXPECT_EQ(state.strokeWidth, 7);
  EXPECT_EQ(state.eraserSize, 4);
  EXPECT_EQ(state.pixelateSize, 12);
  EXPECT_EQ(state.magnifyRatio, 2);
  EXPECT_EQ(state.stepRadius, 60);
  EXPECT_EQ(state.stepCounter, 1);
  // Writing from the other side shows that both names reach the same storage; a copy made on
  // setting would still hold 7.
  state.strokeWidth = 9;
  EXPECT_EQ(app->strokeWidth, 9);
  app->setSelectedImage(QImage(3, 2, QImage::Format_ARGB32));
  EXPECT_EQ(state.GetSelectedImage().size(), QSize(3, 2));
  state.clearSelectedImage();
  EXPECT_TRUE(app->GetSelectedImage().isNull());
}

// Every capture, clipboard, update and password operation of the
// application object reaches the installed capture road, each to the
// operation of its own name; without one they do nothing.
TEST(SharedState, CaptureOperationsForwardToTheInstalledCommands) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  // The expected text is what the fake writes down: the operation's name, for some followed by the
  // arguments. The _code_context ending is not part of it, and startCamCapture without an argument
  // is recorded with 0.
  struct Case {
    std::function<void()> call;
    const char *expected;
  } cases[] = {
      {[app] { app->Click(); }, "Click"},
      {[app] { app->FullScreenCapture(); }, "FullScreenCapture"},
      {[app] { app->ClickCreateGif(); }, "ClickCreateGif"},
      {[app] { app->ClickFixedRegionCapture(2); }, "ClickFixedRegionCapture 2"},
      {[app] { app->ClickCustomizeRegion(); }, "ClickCustomizeRegion"},
      {[app] { app->startScreenRecording(); }, "startScreenRecording"},
      {[app] { app->startCamCapture(); }, "startCamCapture 0"},
      {[app] { app->startCamRecoding(1); }, "startCamRecoding 1"},
      {[app] {
         app->clickScreenShotWithRegion({1, 2, 3, 4});
       },
       "clickScreenShotWithRegion 1,2 3x4"},
      {[app] { app->openNextCanvas(); }, "openNextCanvas"},
      {[app] { app->openNextFullCanvas(); }, "openNextFullCanvas"},
      {[app] { app->openNextCreateGifCanvas(); }, "openNextCreateGifCanvas"},
      {[app] { app->openFixedRegionCaptureWindow(3); }, "openFixedRegionCaptureWindow 3"},
      {[app] { app->canvasClickAlertEnded_code_context(1); }, "canvasClickAlertEnded"},
      {[app] { app->fullCanvasClickAlertEnded_code_context(1); }, "fullCanvasClickAlertEnded"},
      {[app] { app->createGifClickAlertEnded_code_context(1); }, "createGifClickAlertEnded"},
      {[app] { app->canvasCustomClickAlertEnded_code_context(1); }, "canvasCustomClickAlertEnded"},
      {[app] { app->openCanvasForWebcamImage("/tmp/a.png"); }, "openCanvasForWebcamImage"},
      {[app] { app->openCanvasForImage(QImage()); }, "openCanvasForImage"},
      {[app] { app->openCanvasForGifFramesData({}); }, "openCanvasForGifFramesData"},
      {[app] { app->openCanvasInCreateGIForMovie({}); }, "openCanvasInCreateGIForMovie"},
      {[app] { app->openRecordingCanvasWithVideoUrl(QUrl("file:///tmp/m.mp4")); },
       "openRecordingCanvasWithVideoUrl"},
      {[app] { app->showScreenAccessAlert(); }, "showScreenAccessAlert"},
      {[app] { app->pasteFromClipboard(); }, "pasteFromClipboard"},
      {[app] { app->copyToClipboardImageAutomatically(QImage()); },
       "copyToClipboardImageAutomatically"},
      {[] { AppDelegate::copyToClipboardImage(QImage()); }, "copyToClipboardImage"},
      {[app] { app->checkForUpdateResponse(std::nullopt); }, "checkForUpdateResponse"},
      {[app] { app->alertEnded_code_context(0); }, "alertEnded"},
      {[app] { app->downloadComplete(); }, "downloadComplete"},
      {[app] { app->downloadFailed("x"); }, "downloadFailed"},
      {[app] { app->SetUserPassword("secret"); }, "SetUserPassword"},
      {[app] { app->logoutUser(); }, "logoutUser"},
  };
  FakeCaptureCommands commands;
  // The whole table runs first with nothing installed, so a forwarder that used the pointer
  // without looking would fail here. The two queries still have to answer: no recording, and a
  // size of 0 x 0.
  app->setCaptureCommands(nullptr);
  for (const auto &c : cases)
    c.call(); // nothing installed: nothing happens
  EXPECT_FALSE(app->canRecordScreen());
  EXPECT_EQ(app->getTrackDimentions(QUrl::fromLocalFile("/tmp/movie.mp4")), QSize(0, 0));

  app->setCaptureCommands(&commands);
  for (const auto &c : cases) {
    // Emptied before each call, so that comparing with a list of one entry also catches an
    // operation that forwards twice or to a second command.
    commands.calls.clear();
    c.call();
    EXPECT_EQ(commands.calls, QStringList{c.expected}) << c.expected;
  }
  EXPECT_TRUE(app->canRecordScreen());
  app->getTrackDimentions(QUrl::fromLocalFile("/tmp/movie.mp4"));
  app->getTrackDimentions(QUrl("https://example.com/movie.mp4")); // not a file: not asked
  EXPECT_EQ(commands.trackPaths, QStringList{"/tmp/movie.mp4"});
  // The fake is a local object and must be uninstalled before it goes out of scope.
  app->setCaptureCommands(nullptr);
}

TEST(SharedState, TimeText) {
  // Fractions are cut off, not rounded, so 59.9 stays at 00:59. The hours appear from 3600 on,
  // with two digits or more: 3661 is 1 hour, 1 minute and 1 second, and 360000 is 100 hours.
  struct Case {
    double seconds;
    const char *text;
  } cases[] = {{0, "00:00"},        {59.9, "00:59"},       {61, "01:01"},      {600, "10:00"},
               {3599, "59:59"},     {3600, "01:00:00"},    {3661, "01:01:01"}, {35999, "09:59:59"},
               {36000, "10:00:00"}, {360000, "100:00:00"}, {-0.5, "00:00"}};
  for (const auto &c : cases)
    EXPECT_EQ(AppDelegate::getTimeFormattedString(c.seconds), c.text) << c.seconds;
}

TEST(SharedState, VideoPresetBySize) {
  using P = AppDelegate::VideoPreset;
  // The limits are 50 MiB (50 * 1024 * 1024 = 52428800) and 200 MiB (209715200), and a size equal
  // to a limit already belongs to the lower quality.
  struct Case {
    qint64 bytes;
    P preset;
  } cases[] = {{0, P::HighestQuality},
               {52428799, P::HighestQuality},
               {52428800, P::MediumQuality},
               {209715199, P::MediumQuality},
               {209715200, P::LowQuality}};
  for (const auto &c : cases)
    EXPECT_EQ(AppDelegate::videoPresetForSize(c.bytes), c.preset) << c.bytes;
  // A file that cannot be read counts as empty.
  EXPECT_EQ(AppDelegate::getVideoPreset("/nonexistent/movie.mov"), P::HighestQuality);
  QTemporaryFile f;
  ASSERT_TRUE(f.open());
  // Sets the length without writing data, which is enough since the preset depends on the size.
  // The file name is valid because open() has created the file.
  f.resize(52428800);
  EXPECT_EQ(AppDelegate::getVideoPreset(f.fileName()), P::MediumQuality);
}

TEST(SharedState, VersionComparisonIsNumeric) {
  // Parts are compared as numbers: 10 is newer than 9, where text order would put "1.2.10" before
  // "1.2.9". Equal versions do not count as newer.
  struct Case {
    const char *current, *available;
    bool newer;
  } cases[] = {{"1.2.9", "1.2.10", true}, {"2.0", "2.0", false},  {"2.1", "2.0", false},
               {"1.9", "1.10", true},     {"1.10", "1.9", false}, {"3.0.0", "3.0.1", true}};
  for (const auto &c : cases)
    EXPECT_EQ(AppDelegate::compareAppVersion_andAvailableVersion(c.current, c.available), c.newer)
        << c.current << " -> " << c.available;
}

TEST(SharedState, EmailSyntax) {
  struct Case {
    const char *text;
    bool valid;
  } cases[] = {
      {"user@example.com", true},
      {"  user@example.com  ", true}, // spaces at the ends do not count
      {"first.last+tag@mail.example.org", true},
      {"user@example.c", false},  // one character after the last "."
      {"user@example.c ", false}, // ... also with a trailing space
      {"user@.com", false},       // "." right after "@"
      {"user@exa..com", false},
      {"us@er@example.com", false},
      {"user.name@example", false}, // the only "." is before the "@"
      {"us er@example.com", false}, // a space inside
      {"", false},
      {"   ", false},
      {"user@example.com\t", false}, // only U+0020 is trimmed
      {"usér@example.com", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(AppDelegate::IsValidEmailIDFormat(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(SharedState, WindowPlacementBesideReference) {
  const QRect screen(0, 0, 1920, 1080);
  // To the right, x is the reference's x plus its width plus 10: 100 + 500 + 10 = 610. To the left
  // it is 1200 - 10 - 400 = 790. A window too wide for the right side ends 10 before the screen
  // edge: 1920 - 1200 - 10 = 710. The middle that decides is 960; a reference from 800 to 1200 has
  // its centre at 1000 and sends the window left.
  struct Case {
    QRect window, reference;
    int x;
  } cases[] = {
      {{0, 100, 400, 300}, {100, 0, 500, 400}, 610},  // left half: 10 to the right
      {{0, 100, 1200, 300}, {100, 0, 800, 400}, 710}, // does not fit: right edge - 10
      {{0, 100, 400, 300}, {1200, 0, 500, 400}, 790}, // right half: 10 to the left
      {{0, 100, 400, 300}, {1000, 0, 300, 400}, 590}, // left edge right of middle
      {{0, 100, 400, 300}, {970, 0, 100, 400}, 560},  // starts past middle: left side
      {{0, 100, 400, 300}, {800, 0, 400, 400}, 390},  // straddles, centre past middle: left
      {{0, 100, 400, 300}, {700, 0, 400, 400}, 1110}, // straddles, centre left: right
      {{0, 100, 400, 300}, {200, 0, 300, 400}, 510},
      {{0, 100, 400, 300}, {1250, 0, 300, 400}, 840},
      {{0, 100, 400, 300}, {0, 0, 0, 0}, 10}, // no reference
  };
  for (const auto &c : cases)
    EXPECT_EQ(AppDelegate::xBesideReference(c.window, c.reference, screen), c.x)
        << c.reference.x() << "," << c.reference.width();
}

TEST(SharedState, HighlightStartsAtClick) {
  // The text is split where "Click" starts: what comes before, with its trailing space, gets the
  // grey, and the rest up to the end gets the accent colour.
  const QString html = AppDelegate::highlightAppName("Password changed. Click here to log in");
  EXPECT_TRUE(html.contains("#808184\">Password changed. </span>"));
  EXPECT_TRUE(html.contains("#ec2b5e\">Click here to log in</span>"));
  const QString plain = AppDelegate::highlightAppName("No link <here>");
  EXPECT_FALSE(plain.contains("#ec2b5e"));
  EXPECT_TRUE(plain.contains("&lt;here&gt;")); // text is escaped, never markup
}

} // namespace
