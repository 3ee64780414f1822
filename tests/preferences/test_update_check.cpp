// The update check of Preferences and the installer download against the
// stand-in service: progress from the announced length, the Ed25519
// signature, where the file goes, the up-to-date popover, and failures that
// can be retried and never lock capture out.
#include "PreferencesStandin.h"
#include "SigningKey.h"

#include "preferences/PreferencesParts.h"
#include "preferences/UpdateCheck.h"
#include "preferences/VersionDonwloadManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>

namespace {

class UpdateCheckTest : public PreferencesStandinTest {
protected:
  void SetUp() override {
    PreferencesStandinTest::SetUp();
    // The running version is fixed at 1.0.0, so the offered 9.x versions are newer and an offer of
    // 1.0.0 is the same.
    QCoreApplication::setApplicationVersion("1.0.0");
    platform::UserDefaults::standard().setValue("UpdatePublicKey", key.publicKeyBase64());
    // Both folders start empty: some tests depend on a file being absent from the server, others
    // compare the exact content of the download folder.
    QDir(downloadsOnServer()).removeRecursively();
    QDir().mkpath(downloadsOnServer());
    QDir(downloadFolder()).removeRecursively();
    package = QByteArray(3000000, '\0'); // above the old fixed 2266169 bytes
    // Fills every fourth byte with a random value and leaves the rest zero, enough for lost or
    // swapped stretches to show in the comparison.
    for (qsizetype i = 0; i < package.size(); i += 4)
      package[i] = char(QRandomGenerator::global()->generate());
  }
  void TearDown() override {
    // The announced version is kept by the server and not by the fixture, so it is cleared for the
    // next test.
    server->setVersionInfo({});
    PreferencesStandinTest::TearDown();
  }
  static QString downloadsOnServer() { return server->dataDir() + "/downloads"; }
  static QString downloadFolder() { return QDir::homePath() + "/Downloads/Korvel"; }
  // Replaces a file of the same name. A failed ASSERT leaves only this helper, and the calling
  // test goes on.
  static void serve(const QString &name, const QByteArray &data) {
    QFile f(downloadsOnServer() + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
  }
  // Only announces the version; the file must be put there with serve(), or the download meets a
  // 404. The address uses the server's own base, as the check refuses other hosts.
  QString offer(const QString &version, const QString &name, bool force = false) {
    const QString url = server->baseUrl().toString() + "/downloads/" + name;
    server->setVersionInfo({{"app_version", version}, {"url", url}, {"force_update", force}});
    return url;
  }
  // Answers false after 30 seconds without the wanted state, so callers assert on it.
  static bool waitFor(UpdateCheck &c, UpdateCheck::State s) {
    return testing_support::waitUntil([&] { return c.state() == s; }, 30000);
  }

  SigningKey key;
  QByteArray package;
};

TEST_F(UpdateCheckTest, ANewerVersionDownloadsWithProgressAndIsKeptWhenItsSignatureHolds) {
  serve("korvel-9.0.0.tar.gz", package);
  // The version is signed along with the bytes, so a signature made for 9.0.0 does not serve for
  // another number.
  serve("korvel-9.0.0.tar.gz.sig", key.sign(package, "9.0.0"));
  offer("9.0.0", "korvel-9.0.0.tar.gz");
  UpdateCheck check;
  QStringList texts;
  // Connected before the check starts, so the texts hold every status from the first change on.
  QObject::connect(&check, &UpdateCheck::changed, [&] { texts << check.statusText(); });
  check.checkForUpdate();
  // Read right after the call, before any answer can have been handled: the text and the spinner
  // must be set at once.
  EXPECT_EQ(check.statusText(), "Checking for update.");
  EXPECT_TRUE(check.isSpinning());
  ASSERT_TRUE(waitFor(check, UpdateCheck::State::Downloaded)) << texts.join('|').toStdString();

  const QString saved = downloadFolder() + "/korvel-9.0.0.tar.gz";
  EXPECT_EQ(check.savedPath(), saved);
  QFile f(saved);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), package);
  EXPECT_FALSE(QFileInfo(saved).isExecutable()); // never run, never opened
  // Hidden files are listed too, so a partial file left under a dotted name would be noticed.
  EXPECT_EQ(QDir(downloadFolder()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"korvel-9.0.0.tar.gz"});
  EXPECT_FALSE(check.isSpinning());
  EXPECT_TRUE(check.statusText().contains(saved)); // the user is told where it is

  // Progress: from the announced length, up to 100, never backwards.
  QList<double> percents;
  // The prefix "Downloading... " is 15 characters long, and chopped(1) takes off the sign at the
  // end: "Downloading... 50%" becomes 50.
  for (const QString &t : texts)
    if (t.startsWith("Downloading... "))
      percents << t.mid(15).chopped(1).toDouble();
  ASSERT_FALSE(percents.isEmpty()) << texts.join('|').toStdString();
  EXPECT_EQ(percents.last(), 100.0);
  // Equal neighbours pass, so a repeated percentage is allowed, but a falling one is not.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(texts.value(1), "Downloading update.");

  // The signature comes first: it bounds what is downloaded.
  EXPECT_EQ(seenPaths(), (QStringList{"/api/version.json", "/downloads/korvel-9.0.0.tar.gz.sig",
                                      "/downloads/korvel-9.0.0.tar.gz"}));
  auto &d = platform::UserDefaults::standard();
  EXPECT_EQ(d.stringForKey("app_version"), "9.0.0");
  EXPECT_GT(d.doubleForKey("LastUpdatedTimestamp"), 0.0);
  EXPECT_FALSE(d.boolForKey("force_update")); // not a forced update
  EXPECT_FALSE(d.contains("UPDATE_URL"));     // the address of a forced one only
}

TEST_F(UpdateCheckTest, ABadOrMissingSignatureIsRefusedAndTheDownloadCanBeRetried) {
  serve("korvel-9.1.0.tar.gz", package);
  QByteArray tampered = package;
  // Changes one byte and keeps the length. Index 10 is not a multiple of 4, so the byte goes from
  // 0x00 to 0x55, and the content alone gives the difference away.
  tampered[10] = char(tampered[10] ^ 0x55);
  // An empty optional means that no signature file is served at all, which differs from a file
  // with unusable content.
  const struct {
    const char *what;
    std::optional<QByteArray> sig;
  } cases[] = {{"missing", std::nullopt},
               {"another file's", key.sign(tampered, "9.1.0")},
               {"garbage", QByteArray("not a signature")},
               {"another key's", SigningKey().sign(package, "9.1.0")},
               // An older installer, signed for what it is, offered as 9.1.0.
               {"another version's", key.sign(package, "9.0.5")},
               // The server sends more than was signed: never past that size.
               {"a shorter size", key.sign(package.left(1000), "9.1.0")}};
  for (const auto &c : cases) {
    // Removes the signature of the round before, so that a case without one really finds nothing.
    QFile::remove(downloadsOnServer() + "/korvel-9.1.0.tar.gz.sig");
    if (c.sig)
      serve("korvel-9.1.0.tar.gz.sig", *c.sig);
    offer("9.1.0", "korvel-9.1.0.tar.gz");
    UpdateCheck check;
    check.checkForUpdate();
    ASSERT_TRUE(waitFor(check, UpdateCheck::State::Failed)) << c.what;
    EXPECT_TRUE(check.statusText().startsWith("The update could not be downloaded: ")) << c.what;
    // This signature is genuine for its own package and version. Only the comparison with the
    // announced number refuses it, and the message has to name both.
    if (QByteArray(c.what) == "another version's")
      EXPECT_TRUE(check.statusText().contains("signed as version 9.0.5, not the announced 9.1.0"))
          << check.statusText().toStdString();
    EXPECT_TRUE(check.canRetry());
    EXPECT_FALSE(check.isSpinning());
    // Nothing unverified is left in the download folder.
    EXPECT_TRUE(QDir(downloadFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.what;
  }
  // With its own signature the same package is kept.
  serve("korvel-9.1.0.tar.gz.sig", key.sign(package, "9.1.0"));
  // The package is the one refused six times above, so those refusals came from the signatures and
  // not from the file.
  UpdateCheck check;
  check.checkForUpdate();
  ASSERT_TRUE(waitFor(check, UpdateCheck::State::Downloaded));
  EXPECT_TRUE(QFileInfo::exists(downloadFolder() + "/korvel-9.1.0.tar.gz"));
}

TEST_F(UpdateCheckTest, AFailedDownloadIsShownAndRetried) {
  offer("9.2.0", "korvel-9.2.0.tar.gz"); // not there yet: 404
  UpdateCheck check;
  check.checkForUpdate();
  ASSERT_TRUE(waitFor(check, UpdateCheck::State::Failed));
  // Neither file is on the server, so the request for the signature already gets the 404, and its
  // code must reach the user.
  EXPECT_TRUE(check.statusText().contains("404")) << check.statusText().toStdString();
  serve("korvel-9.2.0.tar.gz", package);
  serve("korvel-9.2.0.tar.gz.sig", key.sign(package, "9.2.0"));
  // Forgets the requests of the failed round, so the first path seen afterwards belongs to the
  // retry.
  server->clearRequests();
  check.retryDownload();
  // The state changes within the call itself. The retry reuses the address and version from the
  // earlier check.
  EXPECT_EQ(check.state(), UpdateCheck::State::Downloading);
  ASSERT_TRUE(waitFor(check, UpdateCheck::State::Downloaded));
  EXPECT_EQ(seenPaths().first(), "/downloads/korvel-9.2.0.tar.gz.sig"); // no second check
}

// Korvel was updated by other means: the forced update it was held to ends.
TEST_F(UpdateCheckTest, TheSameVersionShowsThePopoverAndEndsAForcedUpdate) {
  auto &d = platform::UserDefaults::standard();
  d.setValue("force_update", true);
  // The answer claims a greater version, yet its number equals the running 1.0.0. The claim alone
  // must not start a download.
  server->setVersionInfo({{"app_version", "1.0.0"}, {"greater_version_found", "true"}});
  UpdateCheck check;
  QSignalSpy popover(&check, &UpdateCheck::popoverRequested);
  check.checkForUpdate();
  // Runs the event loop until the signal comes, and answers false after 15 seconds.
  ASSERT_TRUE(popover.wait(15000));
  EXPECT_EQ(check.state(), UpdateCheck::State::Idle);
  EXPECT_TRUE(check.statusText().isEmpty());
  EXPECT_FALSE(check.isSpinning());
  EXPECT_FALSE(d.boolForKey("force_update"));
  EXPECT_EQ(seenPaths(), QStringList{"/api/version.json"});
}

// Every way a check can end stops the spinner with its text.
TEST_F(UpdateCheckTest, EveryEndOfTheCheckStopsTheSpinnerWithItsText) {
  // The faults are built by small functions because each sets only the fields it needs. A count of
  // -1 makes further requests fail as well, should the check ask again.
  const struct {
    const char *what;
    testing_support::Fault fault;
    QString text;
  } cases[] = {
      {"server error",
       [] {
         testing_support::Fault f;
         f.status = 500;
         f.body = "{}";
         f.count = -1;
         return f;
       }(),
       "Korvel could not check for updates. Please try again later."},
      {"another message",
       [] {
         testing_support::Fault f;
         // No status is set, so it is the message in the body, with no version beside it, that
         // ends the check; the text shown repeats it on a second line.
         f.body = R"({"qv_response":{"version":{"message":"Maintenance"}}})";
         f.count = -1;
         return f;
       }(),
       "Korvel could not check for updates. Please try again later.\nMaintenance"},
  };
  for (const auto &c : cases) {
    server->clearFaults();
    server->injectFault("/api/version.json", c.fault);
    UpdateCheck check;
    check.checkForUpdate();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !check.isSpinning(); }, 30000)) << c.what;
    EXPECT_EQ(check.state(), UpdateCheck::State::Idle) << c.what;
    EXPECT_EQ(check.statusText(), c.text) << c.what;
  }
  // The network goes away while the service is asked.
  server->clearFaults();
  testing_support::Fault slow;
  // Holds the answer back for 1.5 seconds, so the request is still open when the loss of the
  // network is reported.
  slow.delayMs = 1500;
  server->injectFault("/api/version.json", slow);
  UpdateCheck check;
  check.checkForUpdate();
  check.noInternetConnection(); // the window's answer to "NO_INTERNET"
  EXPECT_FALSE(check.isSpinning());
  EXPECT_EQ(check.statusText(), "No internet connection.");
  // The delayed answer is still under way; letting the provider settle keeps it from running into
  // the next test.
  testing_support::settleProvider();
}

TEST_F(UpdateCheckTest, OnlyHttpsFromTheUpdateHostIsDownloaded) {
  // The first address leads to the server's alternate base, the second to the right host over
  // plain http. Each breaks one half of the rule.
  for (const QString &url : {server->alternateBaseUrl().toString() + "/downloads/k.tar.gz",
                             "http://" + server->host() + "/downloads/k.tar.gz"}) {
    server->clearRequests();
    server->setVersionInfo({{"app_version", "9.3.0"}, {"url", url}});
    UpdateCheck check;
    check.checkForUpdate();
    ASSERT_TRUE(waitFor(check, UpdateCheck::State::Failed)) << url.toStdString();
    EXPECT_TRUE(check.statusText().contains("not allowed"));
    // The refusal comes before any download: not even the signature is asked for.
    EXPECT_EQ(seenPaths(), QStringList{"/api/version.json"});
  }
}

TEST_F(UpdateCheckTest, AFailedForcedDownloadNeverLocksCaptureOut) {
  auto &d = platform::UserDefaults::standard();
  offer("9.4.0", "korvel-9.4.0.tar.gz", true); // forced, and missing
  UpdateCheck check;
  check.checkForUpdate();
  ASSERT_TRUE(waitFor(check, UpdateCheck::State::Failed));
  // A forced update that failed leaves the flag off but keeps its address, which is what the
  // second half of this test downloads from.
  EXPECT_FALSE(d.boolForKey("force_update"));
  EXPECT_TRUE(d.stringForKey("UPDATE_URL").endsWith("/downloads/korvel-9.4.0.tar.gz"));

  // The application object's forced download: the user is told where the
  // installer is before Korvel quits; a failure says why.
  serve("korvel-9.4.0.tar.gz", package);
  serve("korvel-9.4.0.tar.gz.sig", key.sign(package, "9.4.0"));
  // Empty means that the callback has not run yet, which a plain false could not tell from a
  // failure.
  std::optional<std::pair<bool, QString>> result;
  ASSERT_TRUE(PreferencesParts::startUpdateDownload(QUrl(d.stringForKey("UPDATE_URL")),
                                                    [&](bool ok, const QString &e) {
                                                      result = {ok, e};
                                                    }));
  ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }, 30000));
  EXPECT_TRUE(result->first);
  ASSERT_FALSE(responder->alerts().isEmpty());
  EXPECT_TRUE(
      responder->alerts().last().message.contains(downloadFolder() + "/korvel-9.4.0.tar.gz"));

  // Without the reset, the next wait would end at once on the result of the first download.
  result.reset();
  PreferencesParts::startUpdateDownload(QUrl(server->baseUrl().toString() + "/downloads/none.tgz"),
                                        [&](bool ok, const QString &e) {
                                          result = {ok, e};
                                        });
  ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }, 30000));
  EXPECT_FALSE(result->first);
  EXPECT_FALSE(result->second.isEmpty());
}

} // namespace
