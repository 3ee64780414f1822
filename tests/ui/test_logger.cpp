#include "platform/Folders.h"
#include "platform/UserDefaults.h"
#include "ui/LogRedaction.h"
#include "ui/Logger.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

void writeAll(const QString &path, const QByteArray &data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(data);
}

ino_t inodeOf(const QString &path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_ino;
}

int modeOf(const QString &path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return int(st.st_mode & 0777);
}

// Lines of 100 bytes ("NNNNN....\n") up to size bytes; the last may be cut.
QByteArray linesOfSize(qsizetype size) {
  QByteArray out;
  for (int i = 0; out.size() < size; ++i)
    out += QByteArray::number(i).rightJustified(5, '0') + QByteArray(94, 'x') + '\n';
  out.truncate(size);
  return out;
}

class LoggerTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::Folders::ensureFolder(Logger::logFolder(), 0700);
    QFile::remove(logPath());
    platform::UserDefaults::standard().remove("Prefrence_Settings");
  }
  static QString logPath() { return Logger::logFolder() + "/LogFile.txt"; }
  static void setLogInfo(int value) {
    platform::UserDefaults::standard().setValue(
        "Prefrence_Settings",
        QVariantMap{{"LogInfoKey", value}, {"IncludeInfoKey", 0}, {"AutoCopyClipboardKey", 1}});
  }
};

} // namespace

TEST_F(LoggerTest, WritesTheMessageAndANewline) {
  Logger::sharedInstance().WriteToLogFile_withType("abc", Logger::Always);
  EXPECT_EQ(readAll(logPath()), QByteArray("abc\n"));
  EXPECT_EQ(modeOf(logPath()), 0600);
  EXPECT_EQ(modeOf(Logger::logFolder()), 0700);
}

TEST_F(LoggerTest, InformationLinesFollowLogInfoKey) {
  Logger &log = Logger::sharedInstance();
  log.WriteToLogFile_withType("info default", Logger::Information); // no dictionary: on
  setLogInfo(0);
  log.WriteToLogFile_withType("info off", Logger::Information);
  log.WriteToLogFile_withType("always", Logger::Always);
  log.WriteToLogFile_withType("type two", 2);
  setLogInfo(1);
  log.WriteToLogFile_withType("info on", Logger::Information);
  EXPECT_EQ(readAll(logPath()), QByteArray("info default\nalways\ninfo on\n"));
}

TEST_F(LoggerTest, TrimsAboveTheBoundAtALineBoundaryByReplacingTheFile) {
  Logger &log = Logger::sharedInstance();
  // Exactly at the bound: the line is appended, nothing dropped.
  const QByteArray atBound = linesOfSize(Logger::kTrimThreshold);
  writeAll(logPath(), atBound);
  log.WriteToLogFile_withType("next", Logger::Always);
  EXPECT_EQ(readAll(logPath()), atBound + "next\n");

  // One byte more: the first 50000 bytes go (they end a line here), the
  // rest is kept, the line follows, and the file is a new one.
  const QByteArray over = linesOfSize(Logger::kTrimThreshold + 1);
  writeAll(logPath(), over);
  const ino_t before = inodeOf(logPath());
  log.WriteToLogFile_withType("after trim", 2); // even a type that is never written
  const QByteArray trimmed = readAll(logPath());
  EXPECT_EQ(trimmed, over.mid(50000) + "after trim\n");
  EXPECT_NE(inodeOf(logPath()), before) << "replaced by rename, not rewritten in place";
  EXPECT_EQ(modeOf(logPath()), 0600);
  const QStringList leftovers =
      QDir(Logger::logFolder()).entryList(QDir::Files | QDir::Hidden).filter("LogFile");
  EXPECT_EQ(leftovers, QStringList{"LogFile.txt"});
}

TEST_F(LoggerTest, TrimNeverCutsALineInTwo) {
  // Lines of 100 bytes shifted by 30: byte 50000 falls inside a line.
  const QByteArray data = QByteArray(29, 'h') + '\n' + linesOfSize(Logger::kTrimThreshold - 10);
  ASSERT_NE(data.at(49999), '\n');
  writeAll(logPath(), data);
  Logger::sharedInstance().WriteToLogFile_withType("tail", Logger::Always);
  const QByteArray kept = readAll(logPath());
  const qsizetype cut = data.indexOf('\n', 50000) + 1;
  EXPECT_EQ(kept, data.mid(cut) + "tail\n");
  EXPECT_TRUE(kept.startsWith(QByteArray::number(500).rightJustified(5, '0')));
}

TEST_F(LoggerTest, ManyThreadsGiveWholeLines) {
  setLogInfo(1);
  constexpr int kThreads = 8, kLines = 1000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        Logger::sharedInstance().WriteToLogFile_withType(
            QStringLiteral("%1:%2;").arg(t).arg(i, 4, 10, QLatin1Char('0')),
            i % 2 ? Logger::Always : Logger::Information);
    });
  for (auto &th : threads)
    th.join();
  // 8000 lines of 8 bytes stay below the bound: every line is there, whole.
  const QList<QByteArray> lines = readAll(logPath()).split('\n');
  ASSERT_EQ(lines.size(), kThreads * kLines + 1);
  EXPECT_TRUE(lines.last().isEmpty());
  const QRegularExpression whole(QStringLiteral("^[0-7]:\\d{4};$"));
  QSet<QByteArray> unique;
  for (int i = 0; i < kThreads * kLines; ++i) {
    ASSERT_TRUE(whole.match(QString::fromLatin1(lines[i])).hasMatch()) << lines[i].constData();
    unique.insert(lines[i]);
  }
  EXPECT_EQ(unique.size(), kThreads * kLines);
}

TEST_F(LoggerTest, TrimsUnderLoadKeepWholeLines) {
  constexpr int kThreads = 8, kLines = 1000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        Logger::sharedInstance().WriteToLogFile_withType(
            QStringLiteral("thread %1 line %2 ").arg(t).arg(i, 4, 10, QLatin1Char('0')) +
                QString(40, QLatin1Char('.')) + QStringLiteral("end"),
            Logger::Always);
    });
  for (auto &th : threads)
    th.join();
  const QByteArray log = readAll(logPath());
  EXPECT_LE(log.size(), Logger::kTrimThreshold + 100);
  EXPECT_TRUE(log.endsWith('\n'));
  const QRegularExpression whole(QStringLiteral("^thread [0-7] line \\d{4} \\.{40}end$"));
  const QList<QByteArray> lines = log.left(log.size() - 1).split('\n');
  EXPECT_GT(lines.size(), 500);
  for (const QByteArray &line : lines)
    ASSERT_TRUE(whole.match(QString::fromLatin1(line)).hasMatch()) << line.constData();
}

TEST_F(LoggerTest, MissingFolderDropsLinesSilently) {
  QDir(Logger::logFolder()).removeRecursively();
  Logger::sharedInstance().WriteToLogFile_withType("lost", Logger::Always);
  EXPECT_FALSE(QFileInfo::exists(logPath()));
  EXPECT_TRUE(Logger::getLogFilePath().isEmpty());
}

TEST(LogRedaction, SecretsAreMaskedWhereverTheyAppear) {
  struct Case {
    const char *in;
    const char *out;
  } cases[] = {
      {R"({"email":"a@b.co","password":"hunter2"})", R"({"email":"***@b.co","password":"***"})"},
      {R"({"session_id" : "abc\"def", "n": 1})", R"({"session_id" : "***", "n": 1})"},
      {R"({"access_token": 12345})", R"({"access_token": ***})"},
      {"GET /login?user=bob&password=s3cret&x=1", "GET /login?user=bob&password=***&x=1"},
      {"POST body token=abc.def&keep=1", "POST body token=***&keep=1"},
      {"Authorization: Basic dXNlcjpwYXNz", "Authorization: ***"},
      {"headers\nCookie: sid=1; other=2\nAccept: */*", "headers\nCookie: ***\nAccept: */*"},
      {"set-cookie: a=b", "set-cookie: ***"},
      {"login failed, newPassword = 'x y'", "login failed, newPassword = '***'"},
      {"url https://bob:pw@host/path", "url https://bob:***@host/path"},
      {"client_secret=zzz api_key:qqq", "client_secret=*** api_key:***"},
      {"plain message 42 with tokens of speech", "plain message 42 with tokens of speech"},
      // JSON carried inside a JSON string, one and two levels deep.
      {R"({"data":"{\"user\":{\"password\":\"hunter2\"}}"})",
       R"({"data":"{\"user\":{\"password\":\"***\"}}"})"},
      {R"(deeper {\\\"password\\\":\\\"pw1\\\",\\\"n\\\":1})",
       R"(deeper {\\\"password\\\":\\\"***\\\",\\\"n\\\":1})"},
      // A key spelled with \u escapes is still the same key.
      {R"({"pass\u0077ord":"hunter2","n":1})", R"({"pass\u0077ord":"***","n":1})"},
      {R"({"\u0074oken": 991})", R"({"\u0074oken": ***})"},
      // Header forms of keys and one-time codes.
      {"X-Api-Key: k3y value", "X-Api-Key: ***"},
      {"headers\nx-auth: abc def\nAccept: */*", "headers\nx-auth: ***\nAccept: */*"},
      {R"({"otp":"123456","user_otp":7})", R"({"otp":"***","user_otp":***})"},
      {"verify otp=123456&x=1", "verify otp=***&x=1"},
      {"hotplug: yes, author: Ann", "hotplug: yes, author: Ann"},
      // E-mail addresses keep their domain only, in any form the log sees.
      {"Login jane.doe+tag@mail.example.org ok", "Login ***@mail.example.org ok"},
      {"email=jane.doe%40example.com&remember=1", "email=***%40example.com&remember=1"},
      {R"({"qv_response":{"user":{"email":"x_y@corp.example.co.uk"}}})",
       R"({"qv_response":{"user":{"email":"***@corp.example.co.uk"}}})"},
      {"two: a@one.io, b@two.io.", "two: ***@one.io, ***@two.io."},
      {"not an address: @handle, user@, 2@3, v1.2@build",
       "not an address: @handle, user@, 2@3, v1.2@build"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(LogRedaction::redact(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(LoggerTest, TheLogNeverHoldsTheSecret) {
  Logger::sharedInstance().WriteToLogFile_withType(
      R"(Request {"UserID":"me@x.org","password":"Pa55-word!"} Authorization: Bearer eyJabc)",
      Logger::Always);
  const QByteArray log = readAll(logPath());
  EXPECT_FALSE(log.contains("Pa55-word!"));
  EXPECT_FALSE(log.contains("eyJabc"));
  EXPECT_FALSE(log.contains("me@x.org"));
  EXPECT_TRUE(log.contains("***@x.org"));
}

TEST(LoggerSize, TransformedValue) {
  EXPECT_EQ(Logger::transformedValue(1000), "1000.00 bytes");
  EXPECT_EQ(Logger::transformedValue(1001), "1.00 KB");
  EXPECT_EQ(Logger::transformedValue(1500000), "1.50 MB");
  EXPECT_EQ(Logger::transformedValue(0), "0.00 bytes");
}

TEST_F(LoggerTest, StandardErrorGoesToABoundedConsoleLog) {
  Logger &log = Logger::sharedInstance();
  const QString console = Logger::logFolder() + "/console.log";
  QFile::remove(console);
  log.redirectConsoleLogToApplicationDirectory();
  std::fputs("to the console\n", stderr);
  std::fflush(stderr);
  EXPECT_TRUE(readAll(console).endsWith("to the console\n"));
  EXPECT_EQ(modeOf(console), 0600);

  // Grown past the bound behind our back: trimmed, and standard error
  // follows the new file.
  QFile f(console);
  f.open(QIODevice::Append);
  f.write(linesOfSize(Logger::kTrimThreshold + 500));
  f.close();
  log.resetConsoleFileSize();
  EXPECT_LE(QFileInfo(console).size(), Logger::kTrimThreshold);
  std::fputs("after the trim\n", stderr);
  std::fflush(stderr);
  EXPECT_TRUE(readAll(console).endsWith("after the trim\n"));

  // Warnings reach the console log through the logger's handler: masked.
  Logger::installMessageHandler();
  qWarning("sign-in failed for kim.lee@corp.example.com token=abc123");
  std::fflush(stderr);
  const QByteArray after = readAll(console);
  EXPECT_TRUE(after.contains("***@corp.example.com")) << after.right(200).toStdString();
  EXPECT_FALSE(after.contains("kim.lee"));
  EXPECT_FALSE(after.contains("abc123"));

  log.stopredirectConsoleLogToApplicationDirectory();
  std::fputs("back on the terminal\n", stderr);
  std::fflush(stderr);
  EXPECT_FALSE(readAll(console).contains("back on the terminal"));
}
