// The diagnostic bundle: the path clean-up, the system report, the zipped
// logs with their secrets masked, clearing the logs and the e-mail report.
#include "PreferencesTestSupport.h"

#include "platform/Folders.h"
#include "preferences/DiagnosticBundle.h"
#include "preferences/ZipArchive.h"
#include "ui/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace {

using namespace DiagnosticBundle;

// A file that cannot be opened reads as empty, so a test that needs the file to be there must look
// for content in it.
QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DiagnosticsTest : public PreferencesTest {
protected:
  void SetUp() override {
    PreferencesTest::SetUp();
    // Removing the whole folder keeps logs, crash reports and archives of an earlier test out of
    // the lists compared below.
    QDir(applicationFilesDirectory()).removeRecursively();
    platform::Folders::ensureFolder(applicationFilesDirectory(), 0700);
    console = applicationFilesDirectory() + "/console.log";
    logFile = applicationFilesDirectory() + "/LogFile.txt";
  }
  void TearDown() override {
    // A composer may hold references to locals of the test body, so it must not stay installed for
    // the next test.
    setMailComposer({});
    PreferencesTest::TearDown();
  }
  QStringList zipsInFolder() const {
    return QDir(applicationFilesDirectory()).entryList({"*.zip"}, QDir::Files);
  }
  QString console, logFile;
};

TEST(DiagnosticPaths, CleanUpDecodesAndCutsAsTheReportExpects) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"file:///Users/jo/Library/Logs/Korvel%20Helper.crash",
       "/Users/jo/Library/Logs/Korvel Helper.crash"},
      {"file:///home/jo/a%2520b%3F.log", "/home/jo/a b?.log"}, // "%25" becomes "%", then decoded
      {"/home/jo/%22x%22%23.txt", "/home/jo/\"x\"#.txt"},
      {"FILE:///tmp/caf%C3%A9.log", "/tmp/café.log"},
      {"/var/lib/x/USERS/a.log", "/var/lib/x/USERS/a.log"}, // "/Users/" is matched ignoring case...
      {"/home/jo/plain.log", "/home/jo/plain.log"},
      {"file:///home/jo/a%23b%25.log", "/home/jo/a#b%.log"}, // a "%" left over stays
      {"/home/jo/100%-done%zz.log", "/home/jo/100%-done%zz.log"},
  };
  // Both columns are read as UTF-8, so the two escaped bytes %C3%A9 have to come out as the single
  // character é.
  for (const auto &c : cases) {
    const QString expected = QString::fromUtf8(c.out);
    QString got = cleanPath(QString::fromUtf8(c.in));
    // The row with USERS is known by its input and compared with a literal instead of its `out`
    // column: "/var/lib/x" in front of "/USERS/" is cut away.
    if (QString::fromUtf8(c.in).contains("USERS"))
      EXPECT_EQ(got, "/USERS/a.log"); // ...and the text is kept from there on
    else
      EXPECT_EQ(got, expected) << c.in;
  }
}

// Fixed values in place of the machine's own, so that the report can be compared as a whole; tests
// change single fields. The memory is 16 × 1024³ bytes, exactly 16 GB.
SystemFacts facts() {
  SystemFacts f;
  f.userName = "Jo Smith";
  f.applicationName = "Korvel";
  f.version = "2.3.1";
  f.machineName = "jo-laptop";
  f.osVersion = "Debian GNU/Linux 12 (bookworm)";
  f.memoryBytes = 17179869184ULL;
  f.processor = "Test CPU @ 2.00GHz";
  f.model = "Box 9";
  f.screens = {QSize(1920, 1080)};
  f.domain = "acme.korvel.test";
  f.userId = "jo@acme.com";
  f.hasSession = true;
  f.now = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7));
  return f;
}

TEST(SystemReport, HoldsEveryPartInOrder) {
  // One string comparison covers the order, the labels and the tabs. The date is written day
  // first, so 9 March 2024 gives 09-03-2024, and each screen size is followed by a tab, even when
  // there is just one.
  EXPECT_EQ(GetEmailBody(facts()), "Report received from Jo Smith\n"
                                   "\nApplication\t   : Korvel"
                                   "\nVersion\t\t   : 2.3.1"
                                   "\nMachine Name : jo-laptop"
                                   "\nOS\t\t\t   : Debian GNU/Linux 12 (bookworm)"
                                   "\nMemory\t\t   : 16 GB"
                                   "\nProcessor\t   : Test CPU @ 2.00GHz"
                                   "\nModel\t\t   : Box 9"
                                   "\nMain Screen\t   : 1920 x 1080\t"
                                   "\nDomain URL\t   : acme.korvel.test"
                                   "\nUser email\t: jo@acme.com"
                                   "\nTime\t\t: 09-03-2024 14:05:07 PM");
}

TEST(SystemReport, MemoryScreensAndSignedOutLines) {
  SystemFacts f = facts();
  // One byte short of 16 GB. The expected 15 GB shows that the size is rounded down, not to the
  // nearest.
  f.memoryBytes = 17179869183ULL;
  f.screens = {QSize(1920, 1080), QSize(1280, 1024), QSize(800, 600)};
  // facts() still fills in the domain and the user id, so it is this flag alone that leaves out
  // the domain line and blanks the e-mail line, which itself stays.
  f.hasSession = false;
  f.userName.clear();
  const QString body = GetEmailBody(f);
  EXPECT_TRUE(body.startsWith("Report received from user...\n"));
  EXPECT_TRUE(body.contains("\nMemory\t\t   : 15 GB\n"));
  EXPECT_TRUE(body.contains(
      "\nMain Screen\t   : 1920 x 1080\tDisplay 2 : 1280 x 1024\tDisplay 3 : 800 x 600\t\n"));
  EXPECT_FALSE(body.contains("Domain URL"));
  EXPECT_TRUE(body.contains("\nUser email\t: \nTime"));
}

TEST_F(DiagnosticsTest, ArchiveHoldsTheMaskedLogsAndOurCrashReports) {
  writeTestFile(console, "started\nPOST /api/login.json {\"email\": \"jo.smith@acme.com\", "
                         "\"password\": \"hunter2\"}\nCookie: _tessel_session_id=abc123\n");
  writeTestFile(logFile, "Capture saved\n");
  // The names decide what is collected: both spellings of korvel are taken whatever their case,
  // while the Firefox report beside them stays out.
  writeTestFile(crashReportsFolder() + "/Korvel_4242.crash", "Reason: Signal 11 was raised.\n");
  writeTestFile(crashReportsFolder() + "/korvel-helper_1.crash", "Reason: lower case name\n");
  writeTestFile(crashReportsFolder() + "/Firefox_77.crash", "not ours\n");

  const std::optional<QString> archive = GetApplicationCrashReports();
  ASSERT_TRUE(archive.has_value());
  const std::optional<QStringList> names = ZipArchive::entryNames(*archive);
  ASSERT_TRUE(names.has_value()) << "not a readable zip";
  // The order counts too: crash reports come first, then the console log and the log file.
  EXPECT_EQ(*names, (QStringList{"Korvel_4242.crash", "korvel-helper_1.crash", "console.log",
                                 "LogFile.txt"}));
  const QByteArray sentConsole = ZipArchive::readEntry(*archive, "console.log").value_or("");
  EXPECT_TRUE(sentConsole.startsWith("started\n"));
  EXPECT_FALSE(sentConsole.contains("hunter2"));
  EXPECT_FALSE(sentConsole.contains("abc123"));
  EXPECT_FALSE(sentConsole.contains("jo.smith"));
  // The mask replaces what stands before the @ and keeps the domain and the quotes around the
  // address.
  EXPECT_TRUE(sentConsole.contains("\"***@acme.com\""));
  EXPECT_EQ(ZipArchive::readEntry(*archive, "LogFile.txt"),
            std::optional<QByteArray>("Capture saved\n"));
  // The logs themselves are untouched, the staging folder is gone.
  EXPECT_TRUE(readFile(console).contains("hunter2"));
  EXPECT_FALSE(QFileInfo::exists(stagingFolder()));
  // Neither the group nor others may read the archive, since it holds the user's logs even after
  // masking.
  EXPECT_EQ(QFileInfo(*archive).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            0);

  // A second archive replaces the first.
  const std::optional<QString> second = GetApplicationCrashReports();
  ASSERT_TRUE(second.has_value());
  // This holds whether or not both archives were made in the same second: an equal name is
  // overwritten, and an older one with another name has to be deleted.
  EXPECT_EQ(zipsInFolder(), QStringList{QFileInfo(*second).fileName()});
}

TEST_F(DiagnosticsTest, ArchiveNameUsesAnAsciiDate) {
  // A default-constructed QLocale is a copy of the current default. It is put back straight after
  // the call, because setDefault() acts on the whole process and would reach later tests.
  const QLocale saved;
  // This locale has its own digits and its own words for the halves of the day, which would show
  // up in the name if it were formatted with the default locale.
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  const QString path = archivePathFor(QDateTime(QDate(2024, 11, 5), QTime(21, 7, 9)));
  QLocale::setDefault(saved);
  // The name uses a 12-hour clock with two digits: 21:07:09 becomes 09_07_09_PM, after day, month
  // and year.
  EXPECT_EQ(QFileInfo(path).fileName(), "Korvel_For_Mac_05_11_2024_09_07_09_PM.zip");
  EXPECT_EQ(QFileInfo(path).absolutePath(), applicationFilesDirectory());
}

TEST_F(DiagnosticsTest, AFailedZipIsAnErrorNotAPath) {
  writeTestFile(logFile, "line\n");
  // Folders where the archive would go: the zip cannot be written.
  const QDateTime now = QDateTime::currentDateTime();
  // The name holds the time to the second and the call below takes its own time, so the names of
  // five seconds in a row are blocked. A folder cannot be opened as a file for writing.
  for (int s = 0; s < 5; ++s)
    QDir().mkpath(archivePathFor(now.addSecs(s)));
  EXPECT_FALSE(GetApplicationCrashReports().has_value());
  EXPECT_TRUE(readFile(logFile).size() > 0);
  // The empty result carries no reason; the log is where the failure is told.
  EXPECT_TRUE(readFile(logFile).contains("The report archive could not be made"));
}

TEST(ZipArchiveTest, AMissingFileFailsAndLeavesNoArchive) {
  QTemporaryDir dir;
  writeTestFile(dir.filePath("a.txt"), "a");
  const QString zip = dir.filePath("out.zip");
  QString error;
  // The first entry exists and the second does not, so the failure can come after writing has
  // begun. Even then no partial archive may remain, and the error has to name the entry at fault.
  EXPECT_FALSE(ZipArchive::create(zip, dir.path(), {"a.txt", "missing.txt"}, &error));
  EXPECT_FALSE(QFileInfo::exists(zip));
  EXPECT_TRUE(error.contains("missing.txt"));
  // A file that is no zip gives no value at all, which a caller can tell from an empty list of
  // names.
  EXPECT_FALSE(ZipArchive::entryNames(dir.filePath("a.txt")).has_value()); // not a zip
}

TEST_F(DiagnosticsTest, ClearLogsDeletesBothFiles) {
  writeTestFile(console, "c");
  writeTestFile(logFile, "l");
  ClearLogs();
  EXPECT_FALSE(QFileInfo::exists(console));
  EXPECT_FALSE(QFileInfo::exists(logFile));
  ClearLogs(); // nothing there: no harm
}

TEST_F(DiagnosticsTest, TheEmailReportCarriesMaskedCopiesOfTheLogs) {
  writeTestFile(console, "token=s3cr3t-value\n");
  writeTestFile(logFile, "ok\n");
  MailDraft seen;
  setMailComposer([&](const MailDraft &d) {
    // The draft is copied because the reference is only sure to be valid during this call.
    seen = d;
    return true;
  });
  ASSERT_TRUE(SendFeedBack());
  EXPECT_EQ(seen.subject, "Korvel for Mac logs");
  EXPECT_EQ(seen.recipient, "support@zelcor.com");
  EXPECT_TRUE(seen.body.startsWith("Report received from "));
  ASSERT_EQ(seen.attachments.size(), 2);
  EXPECT_EQ(QFileInfo(seen.attachments[0]).fileName(), "console.log");
  // The same file name under another path: the attachment is a copy, so masking it leaves the log
  // itself alone.
  EXPECT_NE(seen.attachments[0], console);
  EXPECT_FALSE(readFile(seen.attachments[0]).contains("s3cr3t-value"));
  // The copies must still be there after SendFeedBack() has returned, as a mail program may read
  // them later.
  EXPECT_EQ(readFile(seen.attachments[1]), "ok\n");
}

} // namespace
