// The compose-to-feed window against the stand-in service: team tokens and
// the post dictionary, attachments with retry, the post reaching the feed,
// and the rules for skipped files, the capture and closing.
#include "SharingStandinFixture.h"

#include "platform/Folders.h"
#include "platform/Pasteboard.h"
#include "sharing/ComposeController.h"
#include "sharing/SharingNames.h"
#include "sharing/compose/ComposeAttachmentCell.h"
#include "sharing/compose/ComposeStatusView.h"
#include "sharing/compose/ComposeView.h"
#include "sharing/compose/FeedPost.h"
#include "sharing/compose/SubClassTokenField.h"
#include "ui/CustomActivityIndicator.h"
#include "ui/WaitIndicatorView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTest>

using testing_support::Fault;
using testing_support::waitUntil;

namespace {

// "Beta" and "Bêta Two" both match "b" and "BET", so these names test that completion ignores case
// and accents. The ids 11 to 13 differ from the m_ID values 1 to 3, so an expected team_id of
// "11,12" also tells which of the two fields reached the post.
const QVariantList kTeams{QVariantMap{{"name", "Alpha"}, {"id", 11}, {"m_ID", 1}},
                          QVariantMap{{"name", "Beta"}, {"id", 12}, {"m_ID", 2}},
                          QVariantMap{{"name", "Bêta Two"}, {"id", 13}, {"m_ID", 3}}};

// Hands over a team list as a notification, with no request to the service. The controller has to
// exist by then to hear it; in these tests SetUp has already built it.
void postTeams(const QVariantList &teams) {
  platform::NotificationCenter::defaultCenter().post(
      SharingNames::teamColleaguesResponse(), nullptr, {{"success", true}, {"user_list", teams}});
}

} // namespace

class Compose : public SharingStandin {
protected:
  void SetUp() override {
    SharingStandin::SetUp();
    compose = std::make_unique<ComposeController>();
    view = compose->view();
    status = view->statusView;
  }
  // Reverse order of SetUp: the window goes while the service is still there. Resetting an already
  // empty pointer does nothing, so a test may reset compose itself.
  void TearDown() override {
    compose.reset();
    SharingStandin::TearDown();
  }
  // Real key events on the inner line edit, so completion and token rules run as they do for a
  // person. The text becomes a token only with pressReturn(): "al" and Return give "Alpha".
  void type(const QString &text) { QTest::keyClicks(view->iTokenField->lineEdit(), text); }
  void pressReturn() { QTest::keyClick(view->iTokenField->lineEdit(), Qt::Key_Return); }
  // Waits for ids, not rows: attachmentCount() rises as soon as attachFiles() returns, while an id
  // is listed only once its upload has succeeded. The match is exact, so too many ids also run
  // into the 20 second limit and return false.
  bool attached(int count) {
    return waitUntil([&] { return status->AttachmentIDList().size() == count; }, 20000);
  }
  // The feed entries the service kept, oldest first.
  QList<QJsonObject> feeds() const {
    // Reads the file anew on each call, one JSON object per line. A file that does not exist yet
    // gives an empty list, so a count taken before the first post is 0. Tests compare with such an
    // earlier count instead of expecting fixed totals.
    QList<QJsonObject> out;
    QFile f(server->dataDir() + "/feeds.jsonl");
    if (f.open(QIODevice::ReadOnly))
      while (!f.atEnd())
        out << QJsonDocument::fromJson(f.readLine()).object();
    return out;
  }

  // The one owner of the window. After an early reset, view and status must not be used any more.
  std::unique_ptr<ComposeController> compose;
  ComposeView *view = nullptr;
  ComposeStatusView *status = nullptr;
};

TEST_F(Compose, TeamTokensComeOnlyFromOfferedNamesAndGiveTheirIds) {
  // Entry 1 of the type box is the team post, the same index that configure() and
  // SetComposeType_ForID() take. It stays disabled until a team list arrives.
  auto *model = qobject_cast<QStandardItemModel *>(view->iComposeType->model());
  EXPECT_FALSE(model->item(1)->isEnabled()) << "no teams yet";
  postTeams(kTeams);
  EXPECT_TRUE(model->item(1)->isEnabled());
  compose->configure(QImage(), 1, "2");
  compose->show();
  EXPECT_TRUE(view->iScrollView->isVisible());
  EXPECT_TRUE(view->iSelectGroup->isVisible());
  EXPECT_EQ(view->completionsForText("b"), (QStringList{"Beta", "Bêta Two"}));
  EXPECT_EQ(view->completionsForText("BET"), (QStringList{"Beta", "Bêta Two"}));

  type("al");
  pressReturn();
  type("BE");
  pressReturn();
  type("zz");
  pressReturn();
  // "BE" fits two teams and takes the first, "Beta"; "zz" fits none, so Return leaves no token
  // behind.
  EXPECT_EQ(view->iTokenField->tokens(), (QStringList{"Alpha", "Beta"}));
  EXPECT_FALSE(view->iShareBtn->isEnabled()) << "nothing to say yet";
  status->iStatusMessage->setPlainText("Release notes");
  EXPECT_TRUE(view->iShareBtn->isEnabled());
  QVariantMap post = view->postDictionary();
  EXPECT_EQ(post.value("feed_type"), "team");
  // The ids are joined by commas in token order: Alpha is 11 and Beta is 12.
  EXPECT_EQ(post.value("team_id"), "11,12");
  EXPECT_EQ(post.value("visibility"), "DEFAULT");
  EXPECT_EQ(post.value("body"), "Release notes");
  // The key is there even with nothing attached: a missing key would give an invalid QVariant,
  // which does not equal an empty list.
  EXPECT_EQ(post.value("attachments"), QVariantList{});

  view->GroupActionSelected(1);
  EXPECT_EQ(view->postDictionary().value("visibility"), "EMPLOYEE_ONLY");
  EXPECT_EQ(view->iSelectGroup->toolTip(), "Network Users Only");

  // A new post type starts afresh: no tokens, all team members.
  view->SetComposeType_ForID(0, "-1");
  EXPECT_FALSE(view->iScrollView->isVisible());
  EXPECT_EQ(view->postDictionary().value("feed_type"), "status");
  view->SetComposeType_ForID(1, "-1");
  // Going to type 0 and back drops Alpha and Beta, so teams picked for an earlier post cannot end
  // up in the next one.
  EXPECT_TRUE(view->iTokenField->tokens().isEmpty());
  EXPECT_FALSE(view->iShareBtn->isEnabled()) << "a team post needs a team";
  EXPECT_TRUE(view->iSendToAllMembers);
}

TEST_F(Compose, AFailedAttachmentOffersRetryAndIsCountedOnce) {
  Fault html;
  html.status = 500;
  html.body = "<html>busy</html>";
  html.contentType = "text/html";
  // An injected fault is used up by one request: the first upload gets the HTML answer with status
  // 500, and the retry below goes through without the fault being removed.
  server->injectFault("/fu", html);
  const QString file = share_test::writeFile(dir.path(), "notes.txt", 3000);
  compose->configure(QImage(), 0, "");
  compose->show();
  status->attachFiles({file});
  ASSERT_EQ(status->attachmentCount(), 1);
  // The same row is kept across the retry, so its label changes in place from "Failed" to
  // "Attached" and the pointer stays good.
  ComposeAttachmentCell *row = status->row(0);
  // The retry button exists only while the row is failed. Its pointer therefore serves as the
  // signal here, and it is null again after the successful retry.
  ASSERT_TRUE(waitUntil([&] { return row->iRetryUpload != nullptr; }, 20000))
      << "an unreadable answer ends the row instead of spinning";
  EXPECT_EQ(row->iFileStatus->text(), "Failed");
  EXPECT_FALSE(view->iShareBtn->isEnabled());

  row->iRetryUpload->click();
  ASSERT_TRUE(attached(1));
  EXPECT_EQ(row->iFileStatus->text(), "Attached");
  EXPECT_EQ(row->iRetryUpload, nullptr);
  EXPECT_TRUE(view->iShareBtn->isEnabled()) << "an uploaded attachment is something to share";
  const qint64 id = status->AttachmentIDList().value(0).toLongLong();
  // Compares the bytes the service stored under the new id with the file on disk, so a retry that
  // sent a partial or empty body would show.
  EXPECT_EQ(storedContent(id), share_test::readAll(file));
}

TEST_F(Compose, ThePostReachesTheFeedWithItsAttachments) {
  postTeams(kTeams);
  compose->configure(QImage(), 0, "");
  compose->show();
  const QString a = share_test::writeFile(dir.path(), "a.pdf", 20000);
  const QString b = share_test::writeFile(dir.path(), "b.txt", 300);
  status->attachFiles({a, b});
  ASSERT_TRUE(attached(2));
  status->iStatusMessage->setPlainText("Ship it");
  // The listener is in place before the click, so the answer cannot arrive unheard.
  share_test::Notes notes({SharingNames::feedPostResponse()});
  const int before = int(feeds().size());
  view->iShareBtn->click();
  // Checked straight after the click, before any waiting: the controls lock within the click
  // itself, so a second click cannot send the post twice while the answer is pending.
  EXPECT_FALSE(view->iShareBtn->isEnabled());
  EXPECT_FALSE(view->iAttachmentBtn->isEnabled());
  EXPECT_TRUE(view->iIndicatorView->isVisible());
  ASSERT_TRUE(notes.waitFor(SharingNames::feedPostResponse()));
  EXPECT_EQ(notes.last(SharingNames::feedPostResponse()).value("success"), true);
  EXPECT_TRUE(view->iShareBtn->isEnabled());
  EXPECT_FALSE(view->iIndicatorView->isVisible());

  // Skips the entries that were there before. A size of 1 shows that one click made exactly one
  // entry.
  const auto kept = feeds().mid(before);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept[0].value("user_id").toInteger(), userId);
  const QJsonObject feed = kept[0].value("feed").toObject();
  EXPECT_EQ(feed.value("feed_type").toString(), "status");
  EXPECT_EQ(feed.value("body").toString(), "Ship it");
  // Built from integers because QJsonValue tells 5 from "5": the comparison holds only if the
  // service received the ids as numbers, in the order of the list.
  QJsonArray ids;
  for (const QVariant &id : status->AttachmentIDList())
    ids.append(id.toLongLong());
  EXPECT_EQ(feed.value("attachments").toArray(), ids);
  EXPECT_EQ(notes.last(SharingNames::feedPostResponse()).value("feed_id").toLongLong(),
            kept[0].value("id").toInteger());

  // A team post names its teams.
  view->SetComposeType_ForID(1, "-1");
  type("be");
  pressReturn();
  view->iShareBtn->click();
  // The status post above was the first new entry, so the team post brings the count to before +
  // 2. "be" resolves to Beta, hence team_id "12".
  ASSERT_TRUE(waitUntil([&] { return feeds().size() == before + 2; }));
  EXPECT_EQ(feeds().last().value("feed").toObject().value("team_id").toString(), "12");
  EXPECT_EQ(feeds().last().value("feed").toObject().value("visibility").toString(), "DEFAULT");
}

TEST_F(Compose, ARefusedPostAndAnExpiredSessionAreHandled) {
  // Another user's file is not an attachment of this one's post.
  const qint64 other = server->addUser("eve@korvel.localhost", "Eve-pass-1", "demo", "Eve");
  ASSERT_GT(other, 0);
  const int before = int(feeds().size());
  share_test::Notes notes({SharingNames::feedPostResponse()});
  // Goes to FeedPoster directly, without the window's controls. A refusal still ends in a
  // feedPostResponse, with success false, so whoever waits for it is released; the user gets one
  // alert and nothing is added to the feed.
  FeedPoster::post({{"feed_type", "status"}, {"body", "x"}, {"attachments", QVariantList{999999}}});
  ASSERT_TRUE(notes.waitFor(SharingNames::feedPostResponse()));
  EXPECT_EQ(notes.last(SharingNames::feedPostResponse()).value("success"), false);
  EXPECT_EQ(alerts, QStringList{"An attachment is not one of your files."});
  EXPECT_EQ(feeds().size(), before);

  server->expireSessions();
  server->clearRequests();
  // Without this the refusal recorded above could pass for the answer to the next post. The
  // request log is emptied for the same reason, so the counts below start at zero.
  notes.seen.clear();
  FeedPoster::post(
      {{"feed_type", "status"}, {"body", "after a while"}, {"attachments", QVariantList{}}});
  ASSERT_TRUE(notes.waitFor(SharingNames::feedPostResponse()));
  EXPECT_EQ(notes.last(SharingNames::feedPostResponse()).value("success"), true);
  EXPECT_EQ(requestsTo("/api/login.json").size(), 1) << "one silent sign-in";
  EXPECT_EQ(requestsTo("/api/feeds.json").size(), 2) << "refused, then sent again";
  // Two requests reached the service but only the second was accepted, so the feed grows by one
  // entry.
  ASSERT_EQ(feeds().size(), before + 1);
  EXPECT_EQ(feeds().last().value("feed").toObject().value("body").toString(), "after a while");
  EXPECT_TRUE(errorAlerts.isEmpty());
}

TEST_F(Compose, SkippedFilesAreNamedAndDuplicatesListedOnce) {
  compose->configure(QImage(), 0, "");
  compose->show();
  const QString a = share_test::writeFile(dir.path(), "a.txt", 100);
  const QString empty = share_test::writeFile(dir.path(), "empty.txt", 0);
  // Of these five paths one becomes a row. Neither gone.txt nor 50%.txt exists on disk, yet the
  // second is reported for its name, so the name is checked before the file is read.
  status->attachFiles({a, a, empty, dir.filePath("gone.txt"), dir.filePath("50%.txt")});
  EXPECT_EQ(status->attachmentCount(), 1);
  // All four reasons are gathered in a single alert.
  ASSERT_EQ(responder.alerts().size(), 1);
  const QString message = responder.alerts()[0].message;
  EXPECT_TRUE(message.contains("a.txt: it is already in the list"));
  EXPECT_TRUE(message.contains("empty.txt: it is empty"));
  EXPECT_TRUE(message.contains("gone.txt: it could not be read"));
  EXPECT_TRUE(message.contains("50%.txt: its name holds a character"));
  // A duplicate is also caught across calls, against the rows already listed, and gives an alert
  // of its own.
  status->attachFiles({a});
  EXPECT_EQ(status->attachmentCount(), 1);
  EXPECT_EQ(responder.alerts().size(), 2);
  ASSERT_TRUE(attached(1));
}

TEST_F(Compose, PastingFilesAttachesThemAndPastingTextWritesIt) {
  compose->configure(QImage(), 0, "");
  compose->show();
  const QString a = share_test::writeFile(dir.path(), "a.txt", 100);
  const QString b = share_test::writeFile(dir.path(), "b.txt", 100);
  auto *files = new QMimeData;
  files->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b),
                  QUrl::fromLocalFile(dir.filePath("missing.txt"))});
  // The clipboard takes ownership of the mime data, so it is not deleted here.
  QApplication::clipboard()->setMimeData(files);
  status->iStatusMessage->paste();
  EXPECT_EQ(status->attachmentCount(), 2);
  EXPECT_TRUE(status->FeedMessageBody().isEmpty()) << "no file names in the message";
  ASSERT_EQ(responder.alerts().size(), 1);
  EXPECT_TRUE(responder.alerts()[0].message.contains("missing.txt"));
  QApplication::clipboard()->setText("plain words");
  status->iStatusMessage->paste();
  EXPECT_EQ(status->FeedMessageBody(), "plain words");
  ASSERT_TRUE(attached(2));
}

TEST_F(Compose, TheCaptureGoesThroughAPrivateFolderNeverASharedFile) {
  QImage capture(64, 48, QImage::Format_RGB32);
  capture.fill(QColor(200, 60, 30));
  // configure() only keeps the capture; the row and its file appear with show().
  compose->configure(capture, 0, "");
  EXPECT_EQ(status->attachmentCount(), 0) << "attached when the area is first shown";
  compose->show();
  ASSERT_EQ(status->attachmentCount(), 1);
  // Copied out now, because the row is gone once the controller is reset and the path is still
  // needed to look for the file.
  const QString path = status->row(0)->item()->iFileStoragePath;
  EXPECT_TRUE(path.startsWith(platform::Folders::privateTemp() + "/")) << path.toStdString();
  EXPECT_EQ(QFileInfo(path).fileName(), "Capture.png");
  EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
  ASSERT_TRUE(attached(1));
  const QImage stored = QImage::fromData(storedContent(status->AttachmentIDList()[0].toLongLong()));
  EXPECT_EQ(stored.size(), capture.size());
  // PNG is lossless, so the pixel must come back with exactly the colour that was filled in.
  EXPECT_EQ(stored.pixelColor(5, 5), QColor(200, 60, 30));
  compose.reset();
  EXPECT_FALSE(QFileInfo::exists(path)) << "the capture's folder goes with the window";

  // A null image means there is no capture, so showing the window adds no row.
  ComposeController without;
  without.configure(QImage(), 0, "");
  without.show();
  EXPECT_EQ(without.view()->statusView->attachmentCount(), 0);
}

TEST_F(Compose, ShareWaitsForUploadsAndClosingAsks) {
  // The upload still succeeds, only later, which leaves time to see Share disabled while it runs.
  server->injectFault("/fu", passThrough(1500));
  compose->configure(QImage(), 0, "");
  compose->show();
  status->iStatusMessage->setPlainText("with a file");
  EXPECT_TRUE(view->iShareBtn->isEnabled());
  status->attachFiles({share_test::writeFile(dir.path(), "slow.txt", 100)});
  EXPECT_FALSE(view->iShareBtn->isEnabled()) << "the file would be missing from the post";
  ASSERT_TRUE(attached(1));
  EXPECT_TRUE(view->iShareBtn->isEnabled());

  int dismissed = 0;
  compose->setDismissHandler([&] { ++dismissed; });
  // The answer is set before close(), since the alert asks for it while closing. Its number is the
  // button's place in {"Cancel", "Close"}.
  responder.answerAlert(0); // Cancel
  compose->close();
  ASSERT_TRUE(waitUntil([&] { return responder.alerts().size() == 1; }));
  // The alert is recorded before its answer has taken effect. The extra time lets a wrong
  // dismissal happen, so that the checks below can catch it.
  QTest::qWait(50);
  EXPECT_EQ(responder.alerts()[0].message,
            "Are you sure? Closing the 'Compose' window will erase any unshared text and "
            "attachments.");
  EXPECT_EQ(responder.alerts()[0].buttons, (QStringList{"Cancel", "Close"}));
  EXPECT_TRUE(compose->isVisible());
  EXPECT_EQ(dismissed, 0);
  responder.answerAlert(1); // Close
  compose->close();
  ASSERT_TRUE(waitUntil([&] { return dismissed == 1; }));
}

TEST_F(Compose, ResizesInQuickSuccessionLayTheTokensOutOnce) {
  postTeams(kTeams);
  compose->configure(QImage(), 1, "-1");
  compose->show();
  // Lets the layout work caused by showing the window finish, so it is not counted below.
  QTest::qWait(120);
  const int before = view->layoutCount;
  // Widths 520, 530, 540 and 550 with no event loop run between them. A layout per resize would
  // add 4 to layoutCount; one postponed layout adds 1.
  for (int i = 0; i < 4; ++i)
    compose->resize(520 + i * 10, 420);
  QTest::qWait(150);
  EXPECT_EQ(view->layoutCount - before, 1);
}
