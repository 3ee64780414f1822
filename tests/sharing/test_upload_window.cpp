// The single-capture upload window and the upload road against the stand-in
// service: the link on the clipboard, tags sent once the file is stored, a
// movie's thumbnail, one silent sign-in after a refused session, failures
// that bring the editor back, the gates and the MPEG-4 conversion.
// The upload item first: the uploader's header names it only.
#include "service/upload/FileAttachmentWrapper.h"
#include "service/upload/UploadAnswer.h"

#include "SharingStandinFixture.h"

#include "output/MediaTestSupport.h"

#include "appcore/AppDelegate.h"
#include "output/ImageOutputActions.h"
#include "output/image/ImageFiles.h"
#include "output/mail/MailComposer.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "sharing/link/GetLinkWindowController.h"
#include "sharing/link/LinkRules.h"
#include "sharing/upload/SharingUploadRoad.h"
#include "sharing/upload/UploadWindowController.h"
#include "sharing/videosite/VideoSiteSettings.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using testing_support::Fault;
using testing_support::waitUntil;
using Phase = UploadWindowController::Phase;

namespace {

QString clipboardText() {
  return QString::fromUtf8(platform::Pasteboard::general().dataForType("text/plain"));
}

// Gives the message of the latest alert, or an empty text if there was none. The responder keeps
// earlier alerts, so an old message can still be the last one when a step raises none.
QString alertText(const platform::Presenters::TestResponder &r) {
  return r.alerts().isEmpty() ? QString() : r.alerts().last().message;
}

} // namespace

// Installs the upload road over the shared fixture and wraps it for the tests: start an upload,
// find its window, wait for it to close, and collect the tag requests the service received.
class UploadRoadTest : public SharingStandin {
protected:
  void SetUp() override {
    SharingStandin::SetUp();
    // Comes after the base set-up, so the session and the service are in place before the road is
    // installed.
    SharingUploadRoad::install();
    // Upload windows close by themselves after a result; the short delays keep the tests quick but
    // leave time to look at the finished window.
    UploadWindowController::successCloseMs = 300;
    UploadWindowController::failureCloseMs = 300;
    AppDelegate::getAppDelegate()->isReachable = true;
    // A known text on the clipboard lets the failure tests prove that nothing was copied: it must
    // still read "before".
    platform::Pasteboard::general().writeItems({{"text/plain", QByteArray("before")}});
  }
  void TearDown() override {
    AppDelegate::getAppDelegate()->DismissUploadWindowController();
    // Dismissing may leave a transfer winding down. The road is asked about it here, so it has to
    // stay installed until this wait is over.
    waitUntil([] { return !UploadRoad::get().isUploading(); }, 15000);
    UploadRoad::install(nullptr);
    SharingStandin::TearDown();
  }
  // With `bytes` given, it also hands back the encoded file, to be compared later with what the
  // service stored.
  QString png(const QString &name, QByteArray *bytes = nullptr) {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 20));
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    if (bytes)
      *bytes = share_test::readAll(path);
    return path;
  }
  // Null when no upload window is open, since the cast passes a null pointer through.
  UploadWindowController *window() const {
    return qobject_cast<UploadWindowController *>(AppDelegate::getAppDelegate()->uploader());
  }
  // Starts the upload; `result` gets the finished answer.
  bool upload(const QString &path, const QString &tags, std::optional<bool> *result,
              bool sendLink = false) {
    UploadRequestInfo info;
    info.request.tags = tags;
    info.request.sendLink = sendLink;
    // Holds the caller's pointer until the upload ends, so the optional must outlive the upload.
    // It stays empty until then, which tells "not finished" from "failed".
    info.finished = [result](bool ok) { *result = ok; };
    return UploadRoad::get().uploadFile(path, info, nullptr);
  }
  // The window counts as closed once the app delegate no longer holds an uploader; pointers from
  // window() must not be used after this.
  bool closed() {
    return waitUntil([] { return !AppDelegate::getAppDelegate()->uploader(); }, 15000);
  }
  QList<testing_support::RecordedRequest> tagRequests() const {
    QList<testing_support::RecordedRequest> out;
    for (const auto &r : server->requests())
      if (r.path.endsWith("/save_tags.json"))
        out << r;
    return out;
  }
};

TEST_F(UploadRoadTest, CaptureUploadPutsTheLinkOnTheClipboardSendsTagsOnceAndCloses) {
  QByteArray bytes;
  const QString path = png("Korvel_17-12-2026-09-00-00.png", &bytes);
  std::optional<bool> result;
  ASSERT_TRUE(upload(path, "a,b", &result));
  UploadWindowController *w = window();
  ASSERT_NE(w, nullptr);
  // Caught between the result and the window's own closing, so everything read through w has to
  // come before closed().
  ASSERT_TRUE(waitUntil([&] { return w->phase() == Phase::Uploaded; }, 20000));
  EXPECT_EQ(w->uploadedText(),
            "The image has been uploaded and the link copied to your clipboard for sharing.");
  EXPECT_TRUE(w->viewOnlineVisible());
  // The bar reaches 100 with the link in hand; while the answer is awaited it stands at 90, as the
  // progress test shows.
  EXPECT_EQ(w->progressValue(), 100);
  EXPECT_EQ(w->windowTitle(), "Uploaded to Korvel");
  const QString link = w->publicUrl();
  EXPECT_TRUE(link.startsWith(server->baseUrl().toString() + "/s/")) << qPrintable(link);
  EXPECT_EQ(clipboardText(), link);
  ASSERT_TRUE(closed());
  EXPECT_EQ(result, std::optional<bool>(true));

  EXPECT_EQ(uploadedNames(), QStringList{"Korvel_17-12-2026-09-00-00.png"});
  // The tag request is separate from the upload and may arrive after the window has closed, so it
  // is waited for.
  ASSERT_TRUE(waitUntil([&] { return tagRequests().size() == 1; }));
  EXPECT_TRUE(tagRequests().first().body.contains("\"tags\":\"a,b\""))
      << tagRequests().first().body.constData();
  // The id is the last part but one of the path: for ".../42/save_tags.json" the section from -2
  // to -2 is "42". Looking up the content by it proves that the tags went to this very file.
  const qint64 id = tagRequests().first().path.section('/', -2, -2).toLongLong();
  EXPECT_EQ(storedContent(id), bytes);
}

// The service has answered stored uploads with and without "status": 200.
TEST_F(UploadRoadTest, AStoredUploadSucceedsWithOrWithoutAStatusField) {
  for (bool statusField : {true, false}) {
    // Names the round in any failure message, because both rounds run the same lines.
    SCOPED_TRACE(statusField ? "with status" : "without status");
    ASSERT_TRUE(server->setUploadStatusField(statusField));
    std::optional<bool> result;
    ASSERT_TRUE(upload(png(statusField ? "with.png" : "without.png"), "", &result));
    UploadWindowController *w = window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(waitUntil([&] { return w->phase() == Phase::Uploaded; }, 20000));
    EXPECT_TRUE(w->publicUrl().startsWith(server->baseUrl().toString() + "/s/"));
    ASSERT_TRUE(closed());
    EXPECT_EQ(result, std::optional<bool>(true));
  }
  ASSERT_TRUE(server->setUploadStatusField(true));
}

TEST_F(UploadRoadTest, ProgressShowsMegabytesThenGeneratingUrl) {
  // A large file, sent slowly enough to be seen on its way.
  const QString path = share_test::writeFile(dir.path(), "big.png", 3 * 1024 * 1024, 'x');
  std::optional<bool> result;
  server->injectFault("/fu", passThrough(1500));
  ASSERT_TRUE(upload(path, "", &result));
  UploadWindowController *w = window();
  // This text stands between the last byte sent and the service's answer, a stretch the delayed
  // answer makes long enough to observe. The megabyte text is already cleared by then.
  ASSERT_TRUE(waitUntil([&] { return w->statusText() == "Generating URL..."; }, 20000));
  EXPECT_EQ(w->progressValue(), 90);
  EXPECT_TRUE(w->progressText().isEmpty());
  ASSERT_TRUE(closed());
  EXPECT_EQ(result, std::optional<bool>(true));
  EXPECT_TRUE(tagRequests().isEmpty()); // no tags, no request
}

TEST_F(UploadRoadTest, ExpiredSessionSignsInSilentlyOnceAndSendsTheFileAgain) {
  const QString path = png("again.png");
  server->expireSessions();
  std::optional<bool> result;
  ASSERT_TRUE(upload(path, "", &result));
  UploadWindowController *w = window();
  ASSERT_TRUE(waitUntil([&] { return w->phase() == Phase::Uploaded; }, 20000));
  // The refused request and its resend. The last one carries status 200, and the session was
  // renewed without a logout.
  EXPECT_EQ(requestsTo("/fu").size(), 2);
  EXPECT_EQ(requestsTo("/fu").last().status, 200);
  ASSERT_TRUE(closed());
  EXPECT_EQ(result, std::optional<bool>(true));
  EXPECT_EQ(logouts, 0);
}

// Refuses the upload before and after the silent sign-in, to show that the road gives up after one
// resend and does not loop.
TEST_F(UploadRoadTest, SecondRefusalEndsTheUploadUnsavedWithAMessage) {
  const QString path = png("refused.png");
  Fault refused;
  refused.body = R"({"status":"401","message":"expired"})";
  // A negative count keeps the fault in place, so the resend meets the same refusal as the first
  // request.
  refused.count = -1;
  server->injectFault("/fu", refused);
  std::optional<bool> result;
  ASSERT_TRUE(upload(path, "", &result));
  ASSERT_TRUE(closed());
  EXPECT_EQ(result, std::optional<bool>(false));
  EXPECT_EQ(requestsTo("/fu").size(), 2); // the first and the one retry
  EXPECT_EQ(alertText(responder), "Your session has expired. Please sign in again.");
}

TEST_F(UploadRoadTest, TransferFailuresCloseWithTheirMessageAndLeaveItUnsaved) {
  const Fault dropped = [] {
    Fault f;
    f.drop = true;
    f.count = 3;
    return f;
  }();
  // Each case pairs what the service does with the message the user must see. The same dropped
  // connection appears twice, and the state of the network decides which message is right.
  const struct {
    Fault fault;
    QString message;
    bool networkUp = true; // while the transfer is under way
  } cases[] = {
      // The connection is up and the service does not answer: not the
      // user's network.
      {dropped, "The Korvel service cannot be reached. Please try again later."},
      {dropped, "No internet connection.", false},
      {[] {
         Fault f;
         f.malformedJson = true;
         return f;
       }(),
       "Invalid response from server."},
      {[] {
         Fault f;
         // The status says 200 but the list of stored files is empty, which must count as a
         // refusal and not as a success.
         f.body = R"({"status":"200","info":[]})";
         return f;
       }(),
       UploadAnswer::refusedText()},
  };
  for (const auto &c : cases) {
    // Removes what is left of the previous case's fault; a dropped connection with uses remaining
    // would otherwise hit the next upload.
    server->clearFaults();
    server->injectFault("/fu", c.fault);
    std::optional<bool> result;
    ASSERT_TRUE(upload(png("x.png"), "a", &result));
    // Set after the start because the gates refuse an upload when there is no network, and then no
    // transfer would exist to fail.
    AppDelegate::getAppDelegate()->isReachable = c.networkUp; // lost after the start
    ASSERT_TRUE(closed()) << qPrintable(c.message);
    // Switched back on so that the next round passes the gates.
    AppDelegate::getAppDelegate()->isReachable = true;
    EXPECT_EQ(result, std::optional<bool>(false)) << qPrintable(c.message);
    EXPECT_EQ(alertText(responder), c.message);
    EXPECT_EQ(clipboardText(), "before");
    // Tags were given, but without a stored file there is nothing to attach them to, so no request
    // may go out.
    EXPECT_TRUE(tagRequests().isEmpty());
  }
}

// An upload stopped by the user (the window's Cancel or close button) or by
// the program (signing out and the preferences' reset dismiss the window or
// cancel its item) ends its transfer at once: the uploader leaves the
// manager's list, the requester hears that nothing was stored and no link
// reaches the clipboard; the service, which reads each upload only after a
// pause, gets a cut-off body and keeps nothing. The file is larger than the
// connection buffers hold, so none of it can have been read whole.
TEST_F(UploadRoadTest, AStoppedUploadEndsItsTransferAndTheServiceKeepsNothing) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  const struct {
    const char *road;
    std::function<void(UploadWindowController *)> stop;
    bool windowStays; // cancelling the item alone leaves the window to whoever asked
  } cases[] = {
      {"the Cancel button",
       [](UploadWindowController *w) {
         // Finds the button by its text and clicks it if it is visible, as a user would, so the
         // whole road from the button to the transfer is tested.
         for (QPushButton *b : w->findChildren<QPushButton *>())
           if (b->text() == "Cancel" && b->isVisible())
             QTest::mouseClick(b, Qt::LeftButton);
       },
       false},
      {"the window's close button", [](UploadWindowController *w) { w->close(); }, false},
      {"the window dismissed",
       [app](UploadWindowController *) { app->DismissUploadWindowController(); }, false},
      {"the item cancelled", [app](UploadWindowController *) { app->cancelUploadItem(); }, true},
  };
  // 24 shifted left by 20 is 25165824 bytes, or 24 MB.
  constexpr qint64 kSize = 24 << 20;
  const QString big = share_test::writeFile(dir.path(), "big.png", kSize, 'p');
  Fault pause = passThrough(3000);
  // One pause for each way of stopping, so all the uploads are held back alike.
  pause.count = int(std::size(cases));
  server->injectFault("/fu", pause);
  auto *manager = AttachmentUploadManager::SharedInstance();
  for (const auto &c : cases) {
    std::optional<bool> result;
    ASSERT_TRUE(upload(big, "a", &result)) << c.road;
    UploadWindowController *w = window();
    ASSERT_NE(w, nullptr) << c.road;
    // The mouse click of the first case needs a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w)) << c.road;
    // Under way: the first bytes have left.
    ASSERT_TRUE(waitUntil([&] { return !w->progressText().isEmpty(); })) << c.road;
    ASSERT_EQ(w->phase(), Phase::Uploading) << c.road;
    ASSERT_EQ(manager->iUploadItems().size(), 1) << c.road;
    c.stop(w);
    // The manager's list empties first, and the requester must have its answer by then: the result
    // is checked with no further wait.
    ASSERT_TRUE(waitUntil([&] { return manager->iUploadItems().isEmpty(); })) << c.road;
    EXPECT_EQ(result, std::optional<bool>(false)) << c.road;
    // Cancelling the item leaves the same window open in its failed state, so the test dismisses
    // it itself before the next round starts.
    if (c.windowStays) {
      EXPECT_EQ(window(), w) << c.road;
      EXPECT_EQ(w->phase(), Phase::Failed) << c.road;
      app->DismissUploadWindowController();
    }
    ASSERT_TRUE(closed()) << c.road;
  }
  // The service is still pausing when the windows are gone, so its records of the requests arrive
  // later and need a longer wait.
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/fu").size() == int(std::size(cases)); }, 30000))
      << requestsTo("/fu").size();
  // Checked for each request: no success was answered and the body fell short of the file's size,
  // so the transfers were cut and did not run on unseen.
  for (const auto &fu : requestsTo("/fu")) {
    EXPECT_NE(fu.status, 200);
    EXPECT_LT(fu.bodySize, kSize);
  }
  // No sub-folder under blobs means that no part of a cut upload was kept.
  EXPECT_TRUE(
      QDir(server->dataDir() + "/blobs").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_EQ(clipboardText(), "before");
  EXPECT_TRUE(tagRequests().isEmpty());
  EXPECT_TRUE(responder.alerts().isEmpty()) << "a stop the user asked for is no error";
}

TEST_F(UploadRoadTest, AnswerWithoutAnHttpsLinkIsAFailedUpload) {
  Fault noLink;
  // The record has an id, a type and a name, so the link's scheme is the one thing wrong with it.
  // Such a link must reach neither the clipboard nor the View Online button.
  noLink.body = R"json({"status":"200","info":[{"id":7,"publicUrl":"javascript:alert(1)",
                    "contentType":"image/png","fileName":"x.png"}]})json";
  server->injectFault("/fu", noLink);
  std::optional<bool> result;
  ASSERT_TRUE(upload(png("x.png"), "", &result));
  UploadWindowController *w = window();
  ASSERT_TRUE(waitUntil([&] { return w->phase() == Phase::Failed; }, 20000));
  EXPECT_EQ(w->uploadedText(), "Upload failed. Try again.");
  EXPECT_EQ(w->windowTitle(), "Upload to Korvel failed");
  EXPECT_FALSE(w->viewOnlineVisible());
  EXPECT_EQ(clipboardText(), "before");
  ASSERT_TRUE(closed());
  EXPECT_EQ(result, std::optional<bool>(false));
}

// Goes through the conditions that stop an upload one after the other, restoring the network in
// between so that each refusal comes from its own cause.
TEST_F(UploadRoadTest, GatesRefuseWithTheirMessages) {
  std::optional<bool> result;
  // A second upload while the window is open.
  ASSERT_TRUE(upload(png("one.png"), "", &result));
  std::optional<bool> second;
  // Refused at the gate, so the call returns false and the callback does not run; `second` stays
  // empty, where a failed upload would set it to false.
  EXPECT_FALSE(upload(png("two.png"), "", &second));
  EXPECT_EQ(alertText(responder), "You can upload one image at a time");
  EXPECT_FALSE(second.has_value());
  ASSERT_TRUE(closed());
  // No network.
  AppDelegate::getAppDelegate()->isReachable = false;
  EXPECT_FALSE(UploadRoad::get().passGates(nullptr));
  EXPECT_EQ(alertText(responder), "No internet connection.");
  AppDelegate::getAppDelegate()->isReachable = true;
  // An empty file is refused by name, with nothing sent.
  server->clearRequests();
  const QString empty = share_test::writeFile(dir.path(), "empty.png", 0);
  std::optional<bool> none;
  // An empty file gets past the gates and fails afterwards: the call returns true, and the refusal
  // comes through the callback and an alert.
  ASSERT_TRUE(upload(empty, "", &none));
  ASSERT_TRUE(closed());
  EXPECT_EQ(none, std::optional<bool>(false));
  EXPECT_TRUE(alertText(responder).contains("empty.png")) << qPrintable(alertText(responder));
  EXPECT_TRUE(requestsTo("/fu").isEmpty());
  // Signed out: nothing opens.
  p->SetZelcorSessionID(std::nullopt);
  EXPECT_FALSE(UploadRoad::get().passGates(nullptr));
  EXPECT_EQ(AppDelegate::getAppDelegate()->uploader(), nullptr);
}

TEST_F(UploadRoadTest, MovieIsConvertedThenItsThumbnailFollowsTheUpload) {
  const QString mov = dir.filePath("clip.mov");
  ASSERT_TRUE(media_test::makeMovie(mov, 2, "160x120", "15", false));
  std::optional<bool> result;
  ASSERT_TRUE(upload(mov, "", &result));
  // A movie is converted first and its window appears after that, so the window is waited for
  // here, unlike in the image tests.
  ASSERT_TRUE(waitUntil([&] { return window() != nullptr; }, 30000));
  UploadWindowController *w = window();
  ASSERT_TRUE(waitUntil([&] { return w->phase() == Phase::Uploaded; }, 30000));
  EXPECT_EQ(w->uploadedText(),
            "The video has been uploaded and the link copied to your clipboard for sharing.");
  const auto uploads = requestsTo("/fu");
  ASSERT_EQ(uploads.size(), 1);
  const auto part = uploads.first().parts.first().toObject();
  // The uploaded name ends in .mp4 although a .mov was handed in, so the converted file is the one
  // that was sent.
  EXPECT_TRUE(part.value("filename").toString().endsWith(".mp4"));
  QList<testing_support::RecordedRequest> thumbs;
  for (const auto &r : server->requests())
    if (r.path.startsWith("/media/"))
      thumbs << r;
  ASSERT_EQ(thumbs.size(), 1);
  // The thumbnail is named after the id the service gave the movie, so it can be sent only once
  // the upload has been answered; the order of the two requests confirms it.
  EXPECT_EQ(thumbs.first().parts.first().toObject().value("filename").toString(),
            QString::number(w->uploadDictionary().value("FILE_ATTACH_ID").toLongLong()) + ".png");
  EXPECT_GT(thumbs.first().seq, uploads.first().seq);
  ASSERT_TRUE(closed());
  EXPECT_EQ(result, std::optional<bool>(true));
}

TEST_F(UploadRoadTest, FailedConversionIsAnErrorAndNothingIsUploaded) {
  // Filler bytes under a .mov name, which the converter cannot read.
  const QString junk = share_test::writeFile(dir.path(), "broken.mov", 4000, 'j');
  std::optional<bool> result;
  ASSERT_TRUE(upload(junk, "", &result));
  // Waits for the callback, since a failed conversion opens no window whose phase could be
  // watched.
  ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 30000));
  EXPECT_EQ(result, std::optional<bool>(false));
  EXPECT_TRUE(alertText(responder).startsWith("The movie could not be converted to MPEG-4"))
      << qPrintable(alertText(responder));
  EXPECT_EQ(AppDelegate::getAppDelegate()->uploader(), nullptr);
  EXPECT_TRUE(requestsTo("/fu").isEmpty());
}

TEST_F(UploadRoadTest, EmailModeMailsTheLinkAsOneArgumentAndCloses) {
  QList<QStringList> mails;
  // Replaces the starting of the mail program, so the test records the program and its arguments
  // and nothing is launched. Returning true reports a successful start.
  MailComposer::setLauncher([&](const QString &program, const QStringList &args, QString *) {
    mails << (QStringList{program} + args);
    return true;
  });
  // Quotes and $(id) would be changed or run if the text went through a shell. They must arrive
  // unaltered inside the single body argument.
  KorvelServiceProvider::sharedInstance()->SetUserName(QStringLiteral("Sam \"O'Neil\" $(id)"));
  std::optional<bool> result;
  ASSERT_TRUE(upload(png("mail.png"), "", &result, true));
  ASSERT_TRUE(closed());
  // The launcher refers to the local `mails`, so it is taken out before that list goes away.
  MailComposer::setLauncher({});
  EXPECT_EQ(result, std::optional<bool>(true));
  ASSERT_EQ(mails.size(), 1);
  const QString link = clipboardText();
  ASSERT_TRUE(link.startsWith(server->baseUrl().toString() + "/s/"));
  EXPECT_EQ(mails.first(),
            (QStringList{"xdg-email", "--utf8", "--subject", "Korvel screenshot", "--body",
                         "Hello,\nI would like to share a file with you on Korvel by Zelcor.\n" +
                             link + "\n\nThanks,\nSam \"O'Neil\" $(id)"}));
}

// Uploads the same capture twice, first against a dead service and then a working one, and records
// each call that marks the editor as saved.
TEST_F(UploadRoadTest, CaptureCountsAsSavedOnlyOnceItIsStored) {
  QImage capture(64, 48, QImage::Format_RGB32);
  capture.fill(QColor(10, 160, 90));
  QWidget editorWindow;
  QObject editor;
  QList<bool> saved;
  // Stands for an open editor: flatten supplies the picture, setSaved records the calls, and the
  // window is the one to be hidden while uploading.
  OutputContext context;
  context.flatten = [capture] { return capture; };
  context.setSaved = [&](bool s) { saved << s; };
  context.window = &editorWindow;
  context.editor = &editor;
  editorWindow.show();

  Fault down;
  down.drop = true;
  down.count = 3;
  server->injectFault("/fu", down);
  ASSERT_TRUE(ImageOutputActions::uploadImage(context, "first try", "", false));
  EXPECT_FALSE(editorWindow.isVisible()); // hidden while uploading
  ASSERT_TRUE(closed());
  EXPECT_TRUE(saved.isEmpty()); // a failed upload leaves it unsaved
  EXPECT_EQ(alertText(responder), "The Korvel service cannot be reached. Please try again later.");

  server->clearFaults();
  ASSERT_TRUE(ImageOutputActions::uploadImage(context, "second try", "x", false));
  ASSERT_TRUE(closed());
  // Exactly one call with true over both attempts: the failed one added nothing, not even a false.
  EXPECT_EQ(saved, QList<bool>{true});
  EXPECT_EQ(uploadedNames().last(), "second try.png");
  // The history copies are named as every history save is, by the date.
  const QStringList history = QDir(ImageFiles::historyFolder()).entryList({"*.png"}, QDir::Files);
  ASSERT_FALSE(history.isEmpty());
  // Accepts "17-12-2026-09-00-00.png" and the numbered form "17-12-2026-09-00-00 (2).png". A copy
  // saved as "second try.png" would not match.
  for (const QString &file : history)
    EXPECT_TRUE(QRegularExpression(R"(^\d\d-\d\d-\d{4}-\d\d-\d\d-\d\d( \(\d+\))?\.png$)")
                    .match(file)
                    .hasMatch())
        << file.toStdString();
}

// -------------------------------------------------------- link and embed

TEST(LinkRules, OneProductSiteLinkAndTheEarlierVideoSiteKeyMovesIntoIt) {
  auto &d = platform::UserDefaults::standard();
  // Each row sets the present key, the earlier key, both or neither, and names the link that must
  // come out.
  const struct {
    const char *name;
    QString stored, earlier, expected;
  } cases[] = {
      {"nothing set", {}, {}, "https://korvel.app"},
      {"set", "https://a.example", {}, "https://a.example"},
      {"only the earlier key", {}, "https://b.example", "https://b.example"},
      {"both: the link wins", "https://a.example", "https://b.example", "https://a.example"},
  };
  for (const auto &c : cases) {
    // These are the standard user defaults, which keep their values between rounds, so both keys
    // are cleared before each case.
    d.remove("ProductSiteLink");
    d.remove("YoutubeProductSiteURL");
    if (!c.stored.isEmpty())
      d.setValue("ProductSiteLink", c.stored);
    if (!c.earlier.isEmpty())
      d.setValue("YoutubeProductSiteURL", c.earlier);
    // Asking for the link is also what moves the earlier key over, so the two checks after it see
    // the settings as they stand after the move.
    EXPECT_EQ(LinkRules::productSiteLink(), c.expected) << c.name;
    EXPECT_EQ(VideoSiteSettings::productSiteUrl(), QUrl(c.expected)) << c.name;
    // The earlier key goes even when the present link wins, so an old value cannot come back
    // later.
    EXPECT_FALSE(d.contains("YoutubeProductSiteURL")) << c.name;
  }
  d.remove("ProductSiteLink");
}

TEST(LinkRules, EmbedCodeEscapesEveryValueAndTakesOnlyHttps) {
  // Holds the five characters with a meaning in HTML: double quote, less-than, greater-than,
  // ampersand and apostrophe. Unescaped, the quote alone would end the src attribute early.
  const QString nasty = R"(https://files.example/a"b<c>d&e'f.png)";
  const auto image = LinkRules::imageMarkup(nasty, "https://korvel.app/?a=1&b=2");
  ASSERT_TRUE(image.error.isEmpty());
  EXPECT_EQ(image.code,
            "<a href=\"https://korvel.app/?a=1&amp;b=2\"><img "
            "src=\"https://files.example/a&quot;b&lt;c&gt;d&amp;e&#39;f.png\" title=\"Powered by "
            "Korvel Screen Capture\"/><br>Powered by Korvel Screen Capture</a>");
  // The %20 in the address must come through as it is: escaping for HTML does not decode or encode
  // the URL again.
  const auto video = LinkRules::videoMarkup("https://f.example/v%201.mp4", "https://korvel.app");
  EXPECT_EQ(video.code,
            "<video width=\"100%\" height=\"100%\" controls autoplay><source "
            "src=\"https://f.example/v%201.mp4\" type=\"video/mp4\">Your browser does not support "
            "the video tag.</video><br /><a href=\"https://korvel.app\" title=\"Powered by Korvel "
            "Screen Capture\">Powered by Korvel Screen Capture</a>");
  // Covers plain http, a script, a file URL and an https address without a host. Each must give no
  // code for an image and an error for a video.
  for (const QString bad : {QString("http://f.example/x.png"), QString("javascript:alert(1)"),
                            QString("https://"), QString(""), QString("file:///etc/passwd")}) {
    EXPECT_TRUE(LinkRules::imageMarkup(bad, "https://korvel.app").code.isEmpty())
        << qPrintable(bad);
    EXPECT_FALSE(LinkRules::videoMarkup(bad, "https://korvel.app").error.isEmpty());
  }
  // The rule holds for the product page too: the image address is fine here, but an http page link
  // still yields no code.
  EXPECT_TRUE(LinkRules::imageMarkup("https://f/x.png", "http://site").code.isEmpty());
}

// Fills one window three times in a row, so each filling also shows that nothing is left over from
// the one before.
TEST(GetLinkWindow, FillsByTypeHidesUnsafeLinksAndCopiesWhatItShows) {
  GetLinkWindowController w;
  // A doc_type of 6 gives the video markup and title, and 4 in the next filling gives those for an
  // image. The embed code is built from STORAGE_URL, the page link from publicUrl.
  w.fillTextViewsWithDictionary({{"publicUrl", "https://k.example/s/1"},
                                 {"STORAGE_URL", "https://k.example/files/1/download"},
                                 {"doc_type", 6}});
  EXPECT_EQ(w.pageLinkTextView->toPlainText(), "https://k.example/s/1");
  EXPECT_TRUE(w.embedLinkTextView->toPlainText().startsWith("<video"));
  EXPECT_TRUE(
      w.embedLinkTextView->toPlainText().contains("src=\"https://k.example/files/1/download\""));
  EXPECT_TRUE(w.titleLabel->text().startsWith("The video has been successfully uploaded"));

  // The two links are judged apart: the script address leaves the page field empty, while the
  // embed code is still made from the https storage link.
  w.fillTextViewsWithDictionary({{"publicUrl", "javascript:alert(1)"},
                                 {"STORAGE_URL", "https://k.example/f.png"},
                                 {"doc_type", 4}});
  EXPECT_TRUE(w.pageLinkTextView->toPlainText().isEmpty());
  EXPECT_TRUE(w.embedLinkTextView->toPlainText().startsWith("<a href="));
  EXPECT_TRUE(w.titleLabel->text().startsWith("The image has been successfully uploaded"));

  // Without a storage link the embed and direct fields are emptied and do not keep the previous
  // file's links.
  w.fillTextViewsWithDictionary({{"publicUrl", "https://k.example/s/2"}});
  EXPECT_TRUE(w.embedLinkTextView->toPlainText().isEmpty());
  EXPECT_TRUE(w.directLinkTextView->toPlainText().isEmpty());

  // The copy takes what the text field holds at that moment, so an edit by the user ends up on the
  // clipboard in place of the address filled in.
  w.pageLinkTextView->setPlainText("https://k.example/s/2?edited");
  w.copyPublicUrl();
  EXPECT_EQ(clipboardText(), "https://k.example/s/2?edited");
  EXPECT_TRUE(w.isPopoverShown());
  // The notice goes away by itself, without a click or a call to hide it.
  EXPECT_TRUE(waitUntil([&] { return !w.isPopoverShown(); }));
}
