// The video-site upload window and detail window, driven against the
// stand-in on Qt's offscreen platform.
#include "VideoSiteTestSupport.h"

#include "platform/UserDefaults.h"
#include "sharing/YoutubeUploadWindowController.h"
#include "sharing/YoutubeVideoDetailWindowController.h"
#include "sharing/videosite/VideoSiteThumbnail.h"
#include "ui/CustomActivityIndicator.h"
#include "ui/FontManager.h"
#include "ui/WaitIndicatorView.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using testing_support::waitUntil;

TEST(YoutubeUploadWindowText, SizeTexts) {
  // The expected values fit whole kilobytes from integer division, with megabytes used above 1024
  // of them. 1023 bytes give 0 KB; 1049599 give 1024 KB, still shown as KB; 1049600 give 1025 KB,
  // shown as 1.00 MB. 5000000 bytes are 4882 KB, or 4.77 MB. There is no larger unit, so 3 GB
  // reads 3072.00 MB.
  const struct {
    quint64 bytes;
    const char *text;
  } cases[] = {{0, "0.00 KB"},       {1023, "0.00 KB"},    {1049599, "1024.00 KB"},
               {1049600, "1.00 MB"}, {5000000, "4.77 MB"}, {3221225472ULL, "3072.00 MB"}};
  for (const auto &c : cases)
    EXPECT_EQ(YoutubeUploadWindowController::sizeText(c.bytes), c.text) << c.bytes;
}

TEST_F(VideoSiteWindowTest, UploadShowsProgressThenUploadedAndCopiesTheLink) {
  QTemporaryDir dir;
  const QString movie = makeMovie(dir.path());
  ASSERT_FALSE(movie.isEmpty());
  ASSERT_TRUE(signIn());
  YoutubeUploadWindowController w(nullptr, client.get());
  w.setFileName("Korvel_17-12-2026-10-00-00.mp4");
  w.setFileUploadUrl(QUrl::fromLocalFile(movie));
  w.window()->show();
  EXPECT_EQ(w.lblWindowTitle->text(), "Video Privacy");
  EXPECT_FALSE(w.youtubeIcon->pixmap().isNull());
  w.uploadPrivacyPopup->setCurrentText("Unlisted");
  w.checkDontAskAgain->setChecked(true);
  // The product-site link the embed codes use goes into the description.
  platform::UserDefaults::standard().setValue("ProductSiteLink", "https://site.example/korvel");

  QList<int> bar;
  // Connected before the click, so that no step of the bar is missed.
  QObject::connect(w.uploadProgressIndicator, &QProgressBar::valueChanged,
                   [&](int v) { bar.append(v); });
  w.btnStartUpload->click();
  // There is no wait after the click: the switch from dialog to uploader has to happen within it.
  EXPECT_FALSE(w.dialog()->isVisible());
  EXPECT_TRUE(w.windowUploader()->isVisible());
  EXPECT_EQ(w.lblUploadFileName->text(), "Korvel_17-12-2026-10-00-00.mp4");
  EXPECT_EQ(w.lblUploadFileSize->text(),
            YoutubeUploadWindowController::sizeText(QFileInfo(movie).size()));
  // Starting an upload makes this window the client's delegate, so progress and result come here
  // and not to the fixture's delegate.
  EXPECT_EQ(client->delegate(), &w);
  ASSERT_TRUE(waitUntil([&] { return w.vwAfterUpload->isVisible(); }, 60000));
  EXPECT_EQ(w.lblUploadStatus->text(), "Uploaded");
  EXPECT_TRUE(w.btnCopyLinkIcon->isVisible());
  EXPECT_TRUE(w.imgTickIcon->isVisible());
  EXPECT_FALSE(w.vwBeforeUpload->isVisible());
  ASSERT_FALSE(bar.isEmpty());
  // The bar counts in thousandths, so 1000 is full. The sorted check that follows means it never
  // moved backwards.
  EXPECT_EQ(bar.last(), 1000);
  EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));

  // The privacy chosen went to the site and to the settings.
  const QJsonObject video = standin->videos().first().toObject();
  // The popup shows "Unlisted", while the site and the settings hold it in lower case.
  EXPECT_EQ(video.value("status").toObject().value("privacyStatus").toString(), "unlisted");
  EXPECT_EQ(video.value("snippet").toObject().value("description").toString(),
            "This video is captured using Korvel.\n https://site.example/korvel");
  // No tags and no category were sent: the snippet holds title and description only.
  for (const auto &r : standin->requestsTo("/upload/youtube/v3/videos"))
    if (r.method == "POST")
      EXPECT_EQ(r.jsonBody().value("snippet").toObject().keys(),
                (QStringList{"description", "title"}));
  // These are static and read the stored settings, not this window, which is what the next dialog
  // starts from.
  EXPECT_EQ(YoutubeUploadWindowController::getYoutubePrivacyFromLocalStore(), "unlisted");
  EXPECT_TRUE(YoutubeUploadWindowController::getDontAskYoutubeUploadCheck());

  w.btnCopyLink->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), w.lastUploadLink);
  EXPECT_TRUE(w.lastUploadLink.endsWith("/watch?v=" + video.value("id").toString()));
  EXPECT_TRUE(w.vwLinkCopiedPopup->isVisible());
  // Nobody closes the note; it has to hide by itself.
  ASSERT_TRUE(waitUntil([&] { return !w.vwLinkCopiedPopup->isVisible(); }));

  // The next dialog starts from the stored choice.
  YoutubeUploadWindowController next(nullptr, client.get());
  // A new window takes over the stored privacy and checkbox, but not the link of the earlier
  // upload.
  EXPECT_EQ(next.uploadPrivacyPopup->currentText(), "Unlisted");
  EXPECT_TRUE(next.checkDontAskAgain->isChecked());
  EXPECT_TRUE(next.lastUploadLink.isEmpty());
}

TEST_F(VideoSiteWindowTest, AFailureShowsItsReasonAndALaterSuccessShowsTheLinkAgain) {
  QTemporaryDir dir;
  const QString movie = makeMovie(dir.path());
  ASSERT_TRUE(signIn());
  YoutubeUploadWindowController w(nullptr, client.get());
  w.setFileName("Gone.mp4");
  w.setFileUploadUrl(QUrl::fromLocalFile(dir.path() + "/gone.mp4"));
  // The missing file is noticed inside the click, so the checks follow without a wait.
  w.btnStartUpload->click();
  // A missing file never leaves the window waiting.
  EXPECT_TRUE(w.vwAfterUpload->isVisible());
  EXPECT_FALSE(w.vwBeforeUpload->isVisible());
  EXPECT_EQ(w.lblUploadStatus->text(), "Failed");
  EXPECT_TRUE(w.lblUploadError->text().contains("gone.mp4"));
  EXPECT_FALSE(w.btnCopyLinkIcon->isVisible());
  EXPECT_FALSE(w.imgTickIcon->isVisible());

  // The refusal is used up by one request, which lets the third attempt below succeed with the
  // same file.
  refuseNext("/upload/youtube/v3/videos", "POST", 400,
             "The request metadata specifies an invalid video title.");
  w.setFileUploadUrl(QUrl::fromLocalFile(movie));
  w.btnStartUpload->click();
  // After a failure the window has to return to the "before" pane, or the wait below would end on
  // the old result.
  EXPECT_TRUE(w.vwBeforeUpload->isVisible());
  ASSERT_TRUE(waitUntil([&] { return w.vwAfterUpload->isVisible(); }, 30000));
  EXPECT_EQ(w.lblUploadStatus->text(), "Failed");
  EXPECT_EQ(w.lblUploadError->text(), "The request metadata specifies an invalid video title.");

  // The same window now goes from failed to uploaded: the link button and tick, hidden by the
  // failure, must come back and the old reason must go.
  w.btnStartUpload->click();
  ASSERT_TRUE(waitUntil([&] { return w.vwAfterUpload->isVisible(); }, 60000));
  EXPECT_EQ(w.lblUploadStatus->text(), "Uploaded");
  EXPECT_TRUE(w.btnCopyLinkIcon->isVisible());
  EXPECT_TRUE(w.imgTickIcon->isVisible());
  EXPECT_FALSE(w.lblUploadError->isVisible());
}

TEST_F(VideoSiteWindowTest, CancelLeavesTheUploaderBeforeUploadWithTheBarAtZero) {
  QTemporaryDir dir;
  const QString movie = makeMovie(dir.path());
  ASSERT_TRUE(signIn());
  // Slowed chunks keep the upload running long enough for the cancel to land in the middle of it.
  slowUploadChunks(300);
  YoutubeUploadWindowController w(nullptr, client.get());
  w.setFileName("Slow.mp4");
  w.setFileUploadUrl(QUrl::fromLocalFile(movie));
  w.btnStartUpload->click();
  // Waiting for some progress first makes the return to 0 mean something.
  ASSERT_TRUE(waitUntil([&] { return w.uploadProgressIndicator->value() > 0; }, 30000));
  w.btnCancelUpload->click();
  EXPECT_EQ(w.uploadProgressIndicator->value(), 0);
  // Three times the 300 ms chunk delay, so that an answer still under way at the cancel can
  // arrive. It must neither move the bar nor bring up the "after" pane.
  QTest::qWait(900);
  EXPECT_TRUE(w.vwBeforeUpload->isVisible());
  EXPECT_FALSE(w.vwAfterUpload->isVisible());
  EXPECT_EQ(w.uploadProgressIndicator->value(), 0);
  EXPECT_FALSE(client->isUploading());
}

TEST_F(VideoSiteWindowTest, TheHandoffMakesTheUploadWindowForTheEditor) {
  YoutubeUploadHandoff handoff;
  VideoSiteHandoff::install(&handoff);
  ASSERT_EQ(VideoSiteHandoff::installed(), &handoff);
  QWidget editor;
  // The caller owns the returned window. It is declared after the editor and so destroyed before
  // it, while its parent widget still exists.
  std::unique_ptr<VideoSiteUploadWindow> window = handoff.makeUploadWindow(&editor);
  ASSERT_TRUE(window && window->window());
  EXPECT_EQ(window->window()->parentWidget(), &editor);
  EXPECT_EQ(window->window()->objectName(), "YoutubeUploadWindowController");
  // install() was given the address of a local object, so the pointer has to be withdrawn before
  // the test returns.
  VideoSiteHandoff::install(nullptr);
}

// Collects the text passed on for each completed save. An empty list therefore means that no save
// was reported as done.
struct RecordingDetailDelegate : YoutubeVideoDetailWindowControllerDelegate {
  QStringList completed;
  void youtubeUpdateVideoDetailsCompletedWithStatus(const QString &t) override {
    completed.append(t);
  }
};

TEST_F(VideoSiteWindowTest, DetailsArriveBeforeSaveAndClearedTagsSaveAsNone) {
  const QString id = standin
                         ->addVideos({QJsonObject{{"title", "Holiday"},
                                                  {"description", "Sea"},
                                                  {"tags", QJsonArray{"a", "b", "c"}},
                                                  {"privacyStatus", "unlisted"}}},
                                     true)
                         .first();
  ASSERT_TRUE(signIn());
  YoutubeVideoDetailWindowController w(nullptr, client.get());
  RecordingDetailDelegate gallery;
  w.setDelegate(&gallery);
  w.show();
  EXPECT_EQ(w.lblWindowTitle->text(), "Change Basic Info");
  // Setting the record starts the fetch, so the window is busy before any answer can have arrived.
  w.setFileObj(client->getYoutubeUploadVideos().first().records.first());
  EXPECT_TRUE(w.isBusy());
  EXPECT_FALSE(w.btnSaveChanges->isEnabled());
  // Called directly because a click on the disabled button would do nothing. The loop further down
  // confirms that no PUT was sent.
  w.saveChangesAction(); // nothing to save yet: no request
  ASSERT_TRUE(waitUntil([&] { return w.btnSaveChanges->isEnabled(); }, 20000));
  EXPECT_FALSE(w.isBusy());
  EXPECT_EQ(w.txtVideoTitle->text(), "Holiday");
  EXPECT_EQ(w.txtVideoDescription->toPlainText(), "Sea");
  EXPECT_EQ(w.txtVideoTags->text(), "a,b,c");
  EXPECT_EQ(w.uploadPrivacyPopup->currentText(), "Unlisted");
  // The picture is waited for separately, since enabled saving does not mean that it has arrived.
  ASSERT_TRUE(waitUntil([&] { return w.imgVideoThumbnail->hasPicture(); }, 20000));
  for (const auto &r : standin->requestsTo("/youtube/v3/videos"))
    EXPECT_NE(r.method, "PUT");

  // Unchanged, the three tags go back as they were.
  w.btnSaveChanges->click();
  // Saves add to the list, so the first is awaited as size 1 and the second as size 2.
  ASSERT_TRUE(waitUntil([&] { return gallery.completed.size() == 1; }, 20000));
  EXPECT_EQ(gallery.completed.first(), "Holiday");
  // Fields that were not touched go back with the save; the text "a,b,c" has to become three tags
  // again, not one.
  EXPECT_EQ(standin->video(id).value("snippet").toObject().value("tags").toArray(),
            (QJsonArray{"a", "b", "c"}));

  w.txtVideoTags->clear();
  w.txtVideoTitle->setText("Holiday 2");
  w.uploadPrivacyPopup->setCurrentText("Private");
  w.btnSaveChanges->click();
  ASSERT_TRUE(waitUntil([&] { return gallery.completed.size() == 2; }, 20000));
  const QJsonObject saved = standin->video(id);
  // An empty array and a missing key look the same here; either way the video has no tags left.
  EXPECT_EQ(saved.value("snippet").toObject().value("tags").toArray(), QJsonArray());
  EXPECT_EQ(saved.value("snippet").toObject().value("title").toString(), "Holiday 2");
  EXPECT_EQ(saved.value("status").toObject().value("privacyStatus").toString(), "private");
}

TEST_F(VideoSiteWindowTest, FailedFetchesAndSavesLeaveNoOverlayAndSayWhy) {
  standin->addVideos({QJsonObject{{"id", "keep"}, {"title", "Keep"}}}, true);
  ASSERT_TRUE(signIn());
  YoutubeVideoDetailWindowController w(nullptr, client.get());
  RecordingDetailDelegate gallery;
  w.setDelegate(&gallery);
  w.show();

  refuseNext("/youtube/v3/videos", "GET", 404, "Video not found.");
  w.setFileObj(client->getYoutubeUploadVideos().first().records.first());
  ASSERT_TRUE(waitUntil([&] { return !w.isBusy(); }, 20000));
  // Saving stays off after a failed fetch, because the fields do not hold the video's details and
  // would overwrite them.
  EXPECT_FALSE(w.btnSaveChanges->isEnabled());
  EXPECT_TRUE(w.lblStatus->isVisible());
  EXPECT_TRUE(w.lblStatus->text().contains("Video not found."));

  // Giving the window the same record again repeats the fetch. The refusal applied to one request,
  // so this one succeeds and the old message must disappear.
  w.setFileObj(client->getYoutubeUploadVideos().first().records.first());
  ASSERT_TRUE(waitUntil([&] { return w.btnSaveChanges->isEnabled(); }, 20000));
  EXPECT_FALSE(w.lblStatus->isVisible());
  refuseNext("/youtube/v3/videos", "PUT", 400,
             "The request metadata specifies an invalid video title.");
  w.txtVideoTitle->setText("Edited");
  w.btnSaveChanges->click();
  ASSERT_TRUE(waitUntil([&] { return !w.isBusy(); }, 20000));
  EXPECT_TRUE(gallery.completed.isEmpty());
  // A refused save keeps the typed text and leaves the button enabled, so the user can correct the
  // title and try again.
  EXPECT_EQ(w.txtVideoTitle->text(), "Edited");
  EXPECT_TRUE(w.lblStatus->text().contains("invalid video title"));
  EXPECT_TRUE(w.btnSaveChanges->isEnabled());
}

TEST_F(VideoSiteWindowTest, ADetailWindowWhoseSignInFailsIsNotLeftBusy) {
  YoutubeVideoDetailWindowController w(nullptr, client.get());
  w.show();
  standin->setConsent(false);
  // Nobody is signed in, so there is no list to take a record from; one with just an id is enough
  // to start the fetch.
  auto record = std::make_shared<Files>();
  record->m_youtube_video_id = "abc";
  w.setFileObj(record);
  // The details wait for a sign-in that is declined, so its failure has to reach this window, end
  // the busy state and show the reason.
  ASSERT_TRUE(waitUntil([&] { return !w.isBusy(); }, 20000));
  EXPECT_TRUE(w.lblStatus->text().contains("cancelled"));
  EXPECT_FALSE(w.btnSaveChanges->isEnabled());
}
