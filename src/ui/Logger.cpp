/*
 * Masks messages and appends them to one log file, points standard error at a second file, and
 * keeps both bounded by cutting their oldest part. Messages reach the first file through
 * WriteToLogFile_withType(), called directly or from the Qt message handler. A write that finds
 * the log file too long also checks the console file, as a timer does. mutex_ covers the log file
 * and consoleMutex_ the redirection; where both are held, mutex_ is taken first, so no path may
 * take them the other way round.
 */
#include "ui/Logger.h"

#include "platform/Folders.h"
#include "platform/Settings.h"
#include "ui/LogRedaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString existingOrNewFile(const QString &name) {
  const QString path = Logger::logFolder() + QLatin1Char('/') + name;
  if (QFileInfo(path).isFile())
    return path;
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return {};
  ::close(fd);
  // The open can also succeed on something like a device, so the path is returned only for a
  // regular file.
  return QFileInfo(path).isFile() ? path : QString();
}

// Whether type 0 lines are wanted: the settings dictionary's "LogInfoKey";
// with no dictionary stored, its default 1.
bool informationWanted() {
  return settings::logInfo.get();
}

// Opens without O_CREAT, so the file must exist already; getLogFilePath() sees to that for the log
// file.
bool appendTo(const QString &path, const QByteArray &data) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0)
    return false;
  qsizetype done = 0;
  // write() may take fewer bytes than asked, so the loop goes on from `done`. An interrupted call
  // is repeated; another error ends the loop and makes the result false.
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    done += n;
  }
  ::close(fd);
  return done == data.size();
}

} // namespace

Logger::Logger() = default;

Logger &Logger::sharedInstance() {
  static Logger *logger = new Logger; // lives as long as the process
  return *logger;
}

QString Logger::logFolder() {
  return platform::Folders::applicationSupport();
}

QString Logger::getLogFilePath() {
  return existingOrNewFile(QStringLiteral("LogFile.txt"));
}

QString Logger::getConsolFilePath() {
  return existingOrNewFile(QStringLiteral("console.log"));
}

bool Logger::trimFileIfNeeded(const QString &path, const QByteArray &append) {
  QFile in(path);
  if (in.size() <= kTrimThreshold)
    return false;
  if (!in.open(QIODevice::ReadOnly))
    return false;
  const QByteArray all = in.readAll();
  in.close();
  // Drop the first kTrimBytes, and the rest of the line they end in.
  qsizetype cut = kTrimBytes;
  // A cut right after a newline needs no move. Otherwise, if the line around the cut ends with a
  // newline at index 50040, the cut becomes 50041; with no newline left, the whole old content
  // goes.
  if (all.at(cut - 1) != '\n') {
    const qsizetype nl = all.indexOf('\n', cut);
    cut = nl < 0 ? all.size() : nl + 1;
  }
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly))
    return false;
  out.write(all.constData() + cut, all.size() - cut);
  // The appended bytes belong to the same commit as the trimmed content, so both take effect
  // together or not at all.
  out.write(append);
  out.setPermissions(kPrivateFile);
  return out.commit();
}

void Logger::WriteToLogFile_withType(const QString &message, int type) {
  const QByteArray data = (LogRedaction::redact(message) + QLatin1Char('\n')).toUtf8();
  std::lock_guard<std::mutex> lock(mutex_);
  const QString path = getLogFilePath();
  if (path.isEmpty())
    return;
  // The trimming write carries the new line with it, so nothing is appended afterwards. A file of
  // 103423 bytes still goes on to the plain append below; one of 103424 is trimmed.
  if (QFileInfo(path).size() > kTrimThreshold) {
    if (!trimFileIfNeeded(path, data)) {
      std::fputs("Logger: FileHandler not initilized!!\n", stderr);
      return;
    }
    resetConsoleFileSize();
    return;
  }
  if (type == Always || (type == Information && informationWanted())) {
    if (!appendTo(path, data))
      std::fputs("Logger: FileHandler not initilized!!\n", stderr);
  }
}

namespace {
QtMessageHandler g_previousHandler = nullptr;

void toLogFile(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  if (type == QtDebugMsg || type == QtInfoMsg) {
    // The message is passed on unmasked, since WriteToLogFile_withType() masks what it writes.
    Logger::sharedInstance().WriteToLogFile_withType(
        QDateTime::currentDateTime().toString(Qt::ISODate) + ' ' + message, Logger::Information);
    return;
  }
  // Warnings go on to standard error, which is the console log: masked too.
  if (g_previousHandler)
    g_previousHandler(type, context, LogRedaction::redact(message));
}
} // namespace

void Logger::installMessageHandler() {
  static std::once_flag once;
  std::call_once(once, [] { g_previousHandler = qInstallMessageHandler(toLogFile); });
}

void Logger::redirectConsoleLogToApplicationDirectory() {
  const QString folder = logFolder();
  platform::Folders::ensureFolder(folder, 0700);
  const QString console = getConsolFilePath();
  if (console.isEmpty())
    return;
  ::chmod(QFile::encodeName(console).constData(), 0600);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const QString log = getLogFilePath();
    if (!log.isEmpty())
      ::chmod(QFile::encodeName(log).constData(), 0600);
  }
  const int fd = ::open(QFile::encodeName(console).constData(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  // Text still buffered must go to the old destination before the descriptor changes.
  std::fflush(stderr);
  {
    // The descriptor is saved only when none is held yet; a repeated redirect would otherwise keep
    // the console file as the destination to restore.
    std::lock_guard<std::mutex> lock(consoleMutex_);
    if (savedStderr_ < 0)
      savedStderr_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    redirectedTo_ = console;
  }
  // Where the logs are, for whoever reads the console log (the terminal
  // is left to what the user needs).
  std::fprintf(stderr, "%s\nPath for log : %s\n", qPrintable(folder), qPrintable(console));
  std::fflush(stderr);
  // This takes consoleMutex_ itself, so the block above must have released it: one thread cannot
  // lock a std::mutex twice.
  resetConsoleFileSize();

  // The timer depends on an event loop, so it is made only on the application's thread, and only
  // if there is none yet.
  if (!consoleTimer_ && QCoreApplication::instance() &&
      QThread::currentThread() == QCoreApplication::instance()->thread()) {
    consoleTimer_ = new QTimer(this);
    consoleTimer_->setInterval(kConsoleCheckIntervalMs);
    connect(consoleTimer_, &QTimer::timeout, this, [this] { resetConsoleFileSize(); });
    consoleTimer_->start();
  }
}

void Logger::stopredirectConsoleLogToApplicationDirectory() {
  if (consoleTimer_) {
    consoleTimer_->stop();
    consoleTimer_->deleteLater();
    consoleTimer_ = nullptr;
  }
  std::lock_guard<std::mutex> lock(consoleMutex_);
  // A negative value means no redirect is active, so a second stop leaves standard error alone.
  if (savedStderr_ < 0)
    return;
  std::fflush(stderr);
  ::dup2(savedStderr_, STDERR_FILENO);
  ::close(savedStderr_);
  savedStderr_ = -1;
  redirectedTo_.clear();
}

void Logger::resetConsoleFileSize() {
  const QString console = logFolder() + QStringLiteral("/console.log");
  std::lock_guard<std::mutex> lock(consoleMutex_);
  std::fflush(stderr);
  if (!trimFileIfNeeded(console))
    return;
  // Standard error still points at the replaced file: follow the new one.
  if (redirectedTo_ == console) {
    const int fd = ::open(QFile::encodeName(console).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
      ::dup2(fd, STDERR_FILENO);
      ::close(fd);
    }
  }
}

QString Logger::transformedValue(double bytes) {
  static const char *const units[] = {"bytes", "KB", "MB", "GB", "TB"};
  double x = bytes;
  int unit = 0;
  // 1500000 is divided twice and gives "1.50 MB". Exactly 1000 stays "1000.00 bytes", since the
  // test is strict, and sizes beyond the last unit remain in TB.
  while (x > 1000 && unit < 4) {
    x /= 1000;
    ++unit;
  }
  return QString::asprintf("%4.2f %s", x, units[unit]);
}
