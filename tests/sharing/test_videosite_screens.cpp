// The video-site windows on a real X display: the privacy dialog is driven
// with xdotool, and screenshots of the dialog, the uploader window (after
// a success and after a failure) and the detail window are written to
// screens/ beside the test for a person to look at.
#include "VideoSiteTestSupport.h"

#include "ScreenTestSupport.h"
#include "sharing/YoutubeUploadWindowController.h"
#include "sharing/YoutubeVideoDetailWindowController.h"
#include "sharing/videosite/VideoSiteThumbnail.h"
#include "ui/FontManager.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace screen_test;
using testing_support::waitUntil;

class VideoSiteScreensTest : public VideoSiteWindowTest {
protected:
  void SetUp() override {
    if (!onX11())
      GTEST_SKIP() << "needs the test X server";
    VideoSiteWindowTest::SetUp();
  }
};

TEST_F(VideoSiteScreensTest, UploadDialogAndUploaderWindow) {
  QTemporaryDir dir;
  const QString movie = makeMovie(dir.path());
  ASSERT_FALSE(movie.isEmpty());
  ASSERT_TRUE(signIn());
  YoutubeUploadWindowController w(nullptr, client.get());
  w.setFileName("Korvel_17-12-2026-10-30-00.mp4");
  w.setFileUploadUrl(QUrl::fromLocalFile(movie));
  w.window()->move(200, 150);
  w.window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window()));
  const QImage dialog = shoot(w.window(), "upload-dialog");
  // The play glyph in the accent colour, the grey title bar, the white body.
  EXPECT_GT(share(dialog, QColor(232, 78, 19)), 0.01);
  EXPECT_GT(share(dialog.copy(0, 0, dialog.width(), 30), QColor(232, 232, 232)), 0.5);
  EXPECT_GT(share(dialog, Qt::white), 0.4);

  // Start Upload pressed with the X pointer.
  clickWithXdotool(w.btnStartUpload);
  ASSERT_TRUE(waitUntil([&] { return w.windowUploader()->isVisible(); }));
  w.windowUploader()->move(200, 150);
  ASSERT_TRUE(waitUntil([&] { return w.lblUploadStatus->text() == "Uploaded"; }, 60000));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.windowUploader()));
  EXPECT_FALSE(w.btnCopyLinkIcon->icon().isNull());
  w.btnCopyLink->click();
  shoot(w.windowUploader(), "uploader-uploaded");

  w.setFileUploadUrl(QUrl::fromLocalFile(dir.path() + "/deleted-meanwhile.mp4"));
  w.startUploadAction();
  QTest::qWait(1100); // the link-copied note has gone
  const QImage failed = shoot(w.windowUploader(), "uploader-failed");
  EXPECT_TRUE(w.lblUploadError->isVisible());
  EXPECT_GT(share(failed, QColor(179, 38, 30)), 0.001); // the reason, in red
}

TEST_F(VideoSiteScreensTest, DetailWindow) {
  standin->addVideos({QJsonObject{{"title", "Team demo, March"},
                                  {"description", "Walk-through of the new capture flow."},
                                  {"tags", QJsonArray{"demo", "capture", "korvel"}},
                                  {"privacyStatus", "unlisted"}}},
                     true);
  ASSERT_TRUE(signIn());
  YoutubeVideoDetailWindowController w(nullptr, client.get());
  w.move(200, 150);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  testing_support::Fault slow;
  slow.delayMs = 1500;
  slow.method = "GET";
  standin->injectFault("/youtube/v3/videos", slow);
  w.setFileObj(client->getYoutubeUploadVideos().first().records.first());
  shoot(&w, "detail-loading");
  ASSERT_TRUE(waitUntil([&] { return w.btnSaveChanges->isEnabled(); }, 20000));
  ASSERT_TRUE(waitUntil([&] { return w.imgVideoThumbnail->hasPicture(); }, 20000));
  const QImage shown = shoot(&w, "detail-window");
  EXPECT_GT(share(shown.copy(0, 0, shown.width(), 30), QColor(232, 232, 232)), 0.5);
  EXPECT_EQ(w.txtVideoTags->text(), "demo,capture,korvel");
}
