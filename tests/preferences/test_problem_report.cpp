// The problem report against the stand-in service: the five steps with
// their bodies and headers, the byte-exact upload, retries, the per-report
// retry counter, the busy state, and the form in front of it.
#include "PreferencesStandin.h"

#include "platform/Folders.h"
#include "platform/http/Tls.h"
#include "preferences/ApplicationLogsReporterWindow.h"
#include "preferences/DiagnosticBundle.h"
#include "preferences/ProblemReport.h"
#include "preferences/ZipArchive.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceSettings.h"
#include "support/StandinServer.h"
#include "ui/CustomActivityIndicator.h"
#include "ui/WaitIndicatorView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

using testing_support::RecordedRequest;
using testing_support::StandinServer;

const QString kReportUser = QStringLiteral("reports@maker.test");
const QString kReportPassword = QStringLiteral("rEp0rt7");

class ProblemReportTest : public PreferencesStandinTest {
protected:
  // The base set-up comes first because the account is added on the server it provides. The
  // account is made once and shared by the whole suite.
  static void SetUpTestSuite() {
    PreferencesStandinTest::SetUpTestSuite();
    reportUserId = server->addUser(kReportUser, kReportPassword, "reports", "Reports");
  }
  // The destination is written anew for every test, which matters because one test removes the
  // password to see the form without an account.
  void SetUp() override {
    PreferencesStandinTest::SetUp();
    auto &d = platform::UserDefaults::standard();
    d.setValue("ReportDestinationHost", server->host());
    d.setValue("ReportDestinationUser", kReportUser);
    d.setValue("ReportDestinationUserID", QString::number(reportUserId));
    d.setValue("ReportDestinationTeam", "7");
    d.setValue("ReportDestinationPassword", kReportPassword);
    const QString folder = DiagnosticBundle::applicationFilesDirectory();
    // Clears zips left by an earlier test; the five-step test expects exactly one in this folder.
    QDir(folder).removeRecursively();
    platform::Folders::ensureFolder(folder, 0700);
    // The Authorization line is planted for the masking: the received zip and the form's preview
    // must both keep "boot" and lose the credential.
    writeTestFile(folder + "/console.log", "boot\nAuthorization: Basic c2VjcmV0\n");
    writeTestFile(folder + "/LogFile.txt", "Capture saved\n");
  }
  // Leaves out the test's own control calls under /__standin, so that indexes and counts refer to
  // the report's requests alone.
  static QList<RecordedRequest> report() {
    QList<RecordedRequest> out;
    for (const auto &r : server->requests())
      if (!r.path.startsWith("/__standin"))
        out << r;
    return out;
  }
  // Keeps order and repeats, so a retried step shows up as the same path several times.
  static QStringList paths(const QList<RecordedRequest> &rs) {
    QStringList out;
    for (const auto &r : rs)
      out << r.path;
    return out;
  }
  // Sends and waits for the end; answers whether it was sent.
  static bool sendAndWait(ProblemReport &r, const QString &issue, int timeoutMs = 30000) {
    // Both spies are attached before send(), so an ending signalled early is still counted.
    QSignalSpy sent(&r, &ProblemReport::sent);
    QSignalSpy failed(&r, &ProblemReport::failed);
    r.send("jo@acme.com", issue);
    EXPECT_TRUE(r.isBusy());
    // Stops at the first signal of either kind or at the timeout. After a timeout the sum is 0,
    // and the next check reports it.
    testing_support::waitUntil([&] { return sent.size() + failed.size() > 0; }, timeoutMs);
    // One report must end exactly once: a sent and a failed together, or either one twice, gives 2
    // and fails here.
    EXPECT_EQ(sent.size() + failed.size(), 1);
    EXPECT_FALSE(r.isBusy()); // every ending ends the busy state
    return sent.size() == 1;
  }
  // Makes the server answer a path with this fault. A count of 3 spoils three requests and lets
  // the fourth through; -1 is used where every try must fail. A status of 200 with a bad body
  // tests how the answer is read rather than the HTTP code.
  static void failPath(const QString &path, int count, const QByteArray &body = {},
                       int status = 500) {
    testing_support::Fault f;
    f.status = status;
    f.body = body;
    f.count = count;
    server->injectFault(path, f);
  }

  // Assigned by the server when the account is added; the upload's query string must carry the
  // same number.
  static inline qint64 reportUserId = 0;
};

TEST_F(ProblemReportTest, AllFiveStepsReachTheServiceWithTheirBodies) {
  ProblemReport r;
  // A fixed system report lets the feed body be compared as one exact string further down.
  r.setSystemReportMaker(
      [] { return QStringLiteral("Report received from Jo\n\nApplication\t   : Korvel"); });
  ASSERT_TRUE(sendAndWait(r, "The editor froze."));
  // The sent signal alone does not show that the log-out has been recorded, so the list is read
  // only once five requests are there.
  ASSERT_TRUE(testing_support::waitUntil([] { return report().size() == 5; }));
  const QList<RecordedRequest> rs = report();
  EXPECT_EQ(paths(rs), (QStringList{"/api/login.json", "/api/post_login.json", "/fu",
                                    "/api/feeds.json", "/api/logout.json"}));
  for (const auto &q : rs) {
    EXPECT_EQ(q.status, 200) << q.path.toStdString();
    EXPECT_EQ(q.header("Host"), server->host());
  }
  const QString udid = KorvelServiceProvider::sharedInstance()->GetDeviceUDID();

  // 1. Log-in.
  const RecordedRequest &login = rs[0];
  // The Basic header carries the credential from ServiceSettings, while the report account's own
  // name and password travel in the JSON body.
  EXPECT_EQ(login.header("Authorization"), "Basic " + ServiceSettings::basicCredential());
  EXPECT_EQ(login.header("Content-Type"), "application/json");
  EXPECT_EQ(login.header("Accept"), "text/*");
  EXPECT_EQ(login.header("User-Agent"), "mac");
  // No session exists yet, so the log-in must not send a cookie from elsewhere.
  EXPECT_EQ(login.header("Cookie"), "");
  const QJsonObject user = login.jsonBody().value("qv_request").toObject().value("user").toObject();
  // Compares the whole object, so an extra key fails as surely as a missing one. The password is
  // expected as Base64 of its UTF-8 bytes.
  EXPECT_EQ(user,
            (QJsonObject{{"api_key", "Korvel"},
                         {"password", QString::fromLatin1(kReportPassword.toUtf8().toBase64())},
                         {"current_version", QCoreApplication::applicationVersion()},
                         {"username", kReportUser},
                         {"device_token", ""},
                         {"client_id", "mac"},
                         {"app_id", "org.korvel.Korvel"},
                         {"unique_id", udid}}));
  EXPECT_EQ(login.header("Content-Length").toLongLong(), login.bodySize);

  // 2. Post-login: the session and the device.
  const QString cookie = rs[1].header("Cookie");
  ASSERT_TRUE(cookie.startsWith("_tessel_session_id="));
  // Takes the text before the first semicolon and drops the 19 characters of
  // "_tessel_session_id=", leaving the bare session id that the later steps are compared with.
  const QString token = cookie.section(';', 0, 0).mid(19);
  EXPECT_FALSE(token.isEmpty());
  // This is the step whose cookie also names the device; upload, feed and log-out are expected to
  // carry the session alone.
  EXPECT_EQ(cookie, "_tessel_session_id=" + token + ";unique_id=" + udid);
  EXPECT_EQ(rs[1].bodySize, 0);
  // An empty POST still has to announce its length, as an explicit "0" rather than a missing
  // header.
  EXPECT_EQ(rs[1].header("Content-Length"), "0");

  // 3. Upload, byte for byte.
  const RecordedRequest &up = rs[2];
  EXPECT_EQ(up.query, "attachment_type=FA&tessel_id=" + QString::number(reportUserId));
  EXPECT_EQ(up.header("Content-Type"), "multipart/form-data; boundary=DEADBEEF");
  EXPECT_EQ(up.header("Cookie"), "_tessel_session_id=" + token);
  // The zip stays in the folder after sending, and its name is needed because it is part of the
  // multipart body.
  const QStringList zips = QDir(DiagnosticBundle::applicationFilesDirectory()).entryList({"*.zip"});
  ASSERT_EQ(zips.size(), 1);
  QFile zipFile(DiagnosticBundle::applicationFilesDirectory() + "/" + zips[0]);
  ASSERT_TRUE(zipFile.open(QIODevice::ReadOnly));
  const QByteArray zip = zipFile.readAll();
  const QByteArray expected = ProblemReport::uploadBody(zips[0], zip);
  // Checks the size apart from uploadBody(): the zip, the file name in UTF-8 bytes and 121 bytes
  // of framing. A 1000-byte zip with a 20-byte name would make 1141.
  EXPECT_EQ(up.bodySize, zip.size() + zips[0].toUtf8().size() + 121);
  EXPECT_EQ(up.header("Content-Length").toLongLong(), up.bodySize);
  // The recorder can cut long bodies, and the byte comparison below means something only for a
  // whole one.
  ASSERT_FALSE(up.bodyTruncated);
  EXPECT_EQ(up.body, expected);
  ASSERT_EQ(up.parts.size(), 1);
  EXPECT_EQ(up.parts[0].toObject().value("name").toString(), "pics");

  // 4. The feed entry carries the upload and the report text.
  const QJsonObject feed = rs[3].jsonBody().value("qv_request").toObject().value("feed").toObject();
  EXPECT_EQ(feed.value("feed_type").toString(), "team");
  // The ids and flags are JSON strings here. QJsonValue::toString() gives an empty string for a
  // number or a boolean, so a change of type fails too.
  EXPECT_EQ(feed.value("team_id").toString(), "7");
  EXPECT_EQ(feed.value("visibility").toString(), "DEFAULT");
  EXPECT_EQ(feed.value("is_ack").toString(), "false");
  EXPECT_EQ(feed.value("body").toString(),
            "Report received from Jo\n\nApplication\t   : Korvel\nUser Email Id: jo@acme.com"
            "\n\nIssue Description:\nThe editor froze.");
  const QJsonArray attachments = feed.value("attachments").toArray();
  ASSERT_EQ(attachments.size(), 1);
  // The upload's id is sent as text although the server stores a number; the comparison with the
  // stored feed below converts it.
  EXPECT_TRUE(attachments[0].isString());
  EXPECT_EQ(rs[3].header("Cookie"), "_tessel_session_id=" + token);

  // 5. Log-out; the report account's session is over.
  EXPECT_EQ(rs[4].header("Cookie"), "_tessel_session_id=" + token);

  // What the team received: a zip with both logs, secrets masked.
  const QJsonArray feeds = server->control("GET", "/__standin/feeds").value("feeds").toArray();
  ASSERT_EQ(feeds.size(), 1);
  const QJsonObject sent = feeds[0].toObject().value("attachmentFiles").toArray().at(0).toObject();
  EXPECT_EQ(QString::number(sent.value("id").toInteger()), attachments[0].toString());
  QTemporaryDir dir;
  const QString received = dir.filePath("received.zip");
  writeTestFile(received,
                QByteArray::fromBase64(sent.value("contentBase64").toString().toLatin1()));
  // Order counts as well as content. An unreadable archive does not equal the expected list, so it
  // fails here.
  EXPECT_EQ(ZipArchive::entryNames(received),
            std::optional<QStringList>({"console.log", "LogFile.txt"}));
  // An unreadable entry becomes empty and fails the "boot" check; without that check, the search
  // for the credential would pass on nothing.
  const QByteArray console = ZipArchive::readEntry(received, "console.log").value_or("");
  EXPECT_TRUE(console.startsWith("boot\n"));
  EXPECT_FALSE(console.contains("c2VjcmV0"));
}

TEST_F(ProblemReportTest, AnEmptyDescriptionLeavesOutItsPart) {
  // With no description the text stops after the address, with neither the heading nor the blank
  // line before it.
  EXPECT_EQ(ProblemReport::reportText("SYS", "jo@acme.com", ""), "SYS\nUser Email Id: jo@acme.com");
  ProblemReport r;
  r.setSystemReportMaker([] { return QStringLiteral("SYS"); });
  ASSERT_TRUE(sendAndWait(r, ""));
  const QList<RecordedRequest> rs = report();
  const auto feed =
      std::find_if(rs.begin(), rs.end(), [](const auto &q) { return q.path == "/api/feeds.json"; });
  // Must stop the test when no feed was posted, because the iterator is dereferenced next.
  ASSERT_NE(feed, rs.end());
  EXPECT_EQ(feed->jsonBody()
                .value("qv_request")
                .toObject()
                .value("feed")
                .toObject()
                .value("body")
                .toString(),
            "SYS\nUser Email Id: jo@acme.com");
}

// The upload answer may omit its status field. Both forms must be accepted at the first try, which
// the count of one "/fu" request shows.
TEST_F(ProblemReportTest, TheLogsUploadCountsWithOrWithoutAStatusField) {
  for (bool statusField : {true, false}) {
    SCOPED_TRACE(statusField ? "with status" : "without status");
    ASSERT_TRUE(server->setUploadStatusField(statusField));
    server->clearRequests();
    ProblemReport r;
    r.setRetryDelayMs(10);
    ASSERT_TRUE(sendAndWait(r, "x"));
    EXPECT_EQ(paths(report()).count("/fu"), 1) << "no second try";
  }
  // The setting lives on the server, which outlasts this test, so it is put back.
  ASSERT_TRUE(server->setUploadStatusField(true));
}

TEST_F(ProblemReportTest, AFailingStepIsTriedAgainUpToTheLimitThenGivesUp) {
  EXPECT_EQ(ProblemReport::kDefaultRetryDelayMs, 2000);
  ProblemReport r;
  EXPECT_EQ(r.retryDelayMs(), 2000);
  // Five tries mean four waits: about 200 ms here instead of 8 seconds with the default.
  r.setRetryDelayMs(50);
  failPath("/api/post_login.json", -1);
  EXPECT_FALSE(sendAndWait(r, "x"));
  // One login, then the failing post-login five times; nothing after it.
  EXPECT_EQ(paths(report()),
            (QStringList{"/api/login.json", "/api/post_login.json", "/api/post_login.json",
                         "/api/post_login.json", "/api/post_login.json", "/api/post_login.json"}));
  // Giving up clears the counter and the session, whereas a report that succeeds leaves its count
  // readable, as the next test shows.
  EXPECT_EQ(r.retryCounter(), 0);
  EXPECT_TRUE(r.sessionId().isEmpty());
}

TEST_F(ProblemReportTest, EachReportHasItsOwnTries) {
  ProblemReport r;
  r.setRetryDelayMs(20);
  failPath("/api/login.json", 3);
  ASSERT_TRUE(sendAndWait(r, "first"));
  // Three failed log-ins were counted and the fourth went through. The value survives the success,
  // so the next send() has to start again from zero.
  EXPECT_EQ(r.retryCounter(), 3);
  server->clearRequests();
  // Three failures again: a counter carried over from the first report
  // would give up at the second of them.
  failPath("/api/login.json", 3);
  ASSERT_TRUE(sendAndWait(r, "second"));
  // Three failures and the one that succeeded.
  EXPECT_EQ(paths(report()).count("/api/login.json"), 4);
}

TEST_F(ProblemReportTest, AnswersThatLeadNowhereEndTheReport) {
  struct Case {
    const char *path;
    QByteArray body;
    int status;
  };
  // Most of these come with HTTP 200, so the body has to be judged: no session, no JSON, an error
  // status as number or as text, an upload id of 0. The "/fu" case with HTTP 500 is the reverse, a
  // usable body that the HTTP status overrules.
  const Case cases[] = {
      {"/api/login.json", R"({"qv_response": {"nothing": 1}})", 200}, // no session in it
      {"/api/login.json", "not json", 200},
      {"/api/feeds.json", "<html>", 200},
      {"/fu", R"({"status": 500, "info": []})", 200},
      {"/fu", R"({"status": 200, "info": [{"id": 0}]})", 200},
      {"/fu", R"({"status": "500", "info": [{"id": 4}]})", 200},
      {"/fu", R"({"info": [{"id": 4}]})", 500},
      {"/api/post_login.json", R"({"qv_errors": {"error": {}}})", 200},
  };
  for (const Case &c : cases) {
    // A fault with count -1 does not run out, so the previous case's fault must be removed before
    // the next is set.
    server->clearFaults();
    server->clearRequests();
    failPath(c.path, -1, c.body, c.status);
    ProblemReport r;
    r.setRetryDelayMs(10);
    EXPECT_FALSE(sendAndWait(r, "x")) << c.path << " " << c.body.constData();
    // Five requests to the bad path show that an unusable answer is retried like a failed one, and
    // that the report gives up on that step.
    EXPECT_EQ(paths(report()).count(c.path), 5) << c.path << " " << c.body.constData();
  }
}

TEST_F(ProblemReportTest, TheFormValidatesTheAddressAndShowsWhatWillBeSent) {
  ApplicationLogsReporterWindow w;
  w.show();
  ApplicationLogsReporterView *v = w.view();
  EXPECT_TRUE(v->attachmentsLabel()->text().contains("console.log"));
  EXPECT_TRUE(v->attachmentsLabel()->text().contains("LogFile.txt"));
  EXPECT_TRUE(v->UserInfoLabel()->toPlainText().startsWith("Report received from "));
  const QString preview = ApplicationLogsReporterView::maskedLogsPreview();
  EXPECT_TRUE(preview.contains("==== console.log ====\nboot\n"));
  EXPECT_FALSE(preview.contains("c2VjcmV0"));
  EXPECT_EQ(v->userTextField()->placeholderText(), "Please tell us more about the issue...");

  // Blanks alone count as no address, while "jo@" has text but no domain, so each gets its own
  // message.
  const struct {
    const char *email;
    const char *message;
  } refused[] = {{"  ", "Please enter your e-mail address."},
                 {"jo@", "Please enter a valid e-mail address."}};
  for (const auto &c : refused) {
    v->emailField()->setText(c.email);
    QTest::mouseClick(v->SendReportButton(), Qt::LeftButton);
    settle();
    // value() yields an empty string when no alert was shown, where last() would be invalid on an
    // empty list.
    EXPECT_EQ(alertMessages().value(alertMessages().size() - 1), c.message);
    EXPECT_FALSE(v->report()->isBusy());
  }
  // Neither refused address may have caused a single request.
  EXPECT_TRUE(report().isEmpty());

  // Sending: busy overlay, then the success note; the form closes empty.
  v->emailField()->setText("jo@acme.com");
  v->userTextField()->setPlainText("It crashed.");
  QTest::mouseClick(v->SendReportButton(), Qt::LeftButton);
  // Looked at before the wait, while the report is still running. The hidden button keeps the user
  // from starting a second one.
  EXPECT_TRUE(v->iWaitIndicatorView()->isVisible());
  EXPECT_FALSE(v->SendReportButton()->isVisible());
  ASSERT_TRUE(testing_support::waitUntil([&] { return !v->report()->isBusy(); }, 30000));
  settle();
  EXPECT_EQ(alertMessages().last(), "Report successfully sent.");
  EXPECT_FALSE(v->iWaitIndicatorView()->isVisible());
  EXPECT_TRUE(v->userTextField()->toPlainText().isEmpty());
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(v->emailField()->text(), "jo@acme.com"); // kept for the next report
}

TEST_F(ProblemReportTest, WithoutAReportAccountTheFormOffersTheEmailReport) {
  // Taking away the password alone is enough to make the report count as not set up.
  platform::UserDefaults::standard().remove("ReportDestinationPassword");
  ApplicationLogsReporterWindow w;
  ApplicationLogsReporterView *v = w.view();
  v->emailField()->setText("jo@acme.com");
  DiagnosticBundle::MailDraft mailed;
  // Replaces the mail program with a function that keeps the draft. It refers to a local variable,
  // so it is taken out again before the test ends.
  DiagnosticBundle::setMailComposer([&](const DiagnosticBundle::MailDraft &d) {
    mailed = d;
    return true;
  });
  // The answer is queued first because the alert comes up in the course of SendReportClicked().
  responder->answerAlert(0); // "E-mail Logs"
  v->SendReportClicked();
  settle();
  DiagnosticBundle::setMailComposer({});
  ASSERT_EQ(responder->alerts().size(), 1);
  EXPECT_TRUE(responder->alerts()[0].message.startsWith("Problem reports are not set up"));
  EXPECT_EQ(responder->alerts()[0].buttons, (QStringList{"E-mail Logs", "Cancel"}));
  EXPECT_EQ(mailed.subject, "Korvel for Mac logs");
  EXPECT_TRUE(report().isEmpty());
}

} // namespace
