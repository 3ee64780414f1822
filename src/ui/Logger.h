#pragma once

#include <QObject>
#include <QString>

#include <mutex>

class QTimer;

// The program's log writer. Lines go to "LogFile.txt" in the application
// support folder; standard error is reopened on "console.log" beside it at
// launch. Writes may come from any thread and are serialised.
//
// Secrets never reach the files: every line is passed through
// LogRedaction::redact first. The folder is private (0700) and the files
// are 0600. Both files are bounded: above kTrimThreshold bytes the first
// kTrimBytes are dropped (up to the next line boundary) and the file is
// replaced atomically (a new file renamed over the old one).
class Logger : public QObject {
  Q_OBJECT
public:
  enum Type { Information = 0, Always = 1 };

  static constexpr qint64 kTrimThreshold = 103423; // a file above this is trimmed
  static constexpr qint64 kTrimBytes = 50000;
  static constexpr int kConsoleCheckIntervalMs = 10 * 60 * 1000;

  static Logger &sharedInstance();

  // One line: the message and a newline. Type 1 is always written; type 0
  // only while "LogInfoKey" of the settings dictionary "Prefrence_Settings"
  // is non-zero (1 when no dictionary is stored); other types are not
  // written, except that the write which trims the file keeps its line.
  void WriteToLogFile_withType(const QString &message, int type);

  // Creates the log folder and reopens standard error on "console.log"
  // (append). Trims console.log first and then every
  // kConsoleCheckIntervalMs while the event loop runs. Called once at launch.
  void redirectConsoleLogToApplicationDirectory();
  // Gives standard error back the destination it had before the redirect.
  void stopredirectConsoleLogToApplicationDirectory();
  // Bounds console.log like the log file; reopens standard error on the new
  // file when it was replaced.
  void resetConsoleFileSize();

  // Sends Qt's debug and information messages (start-up notes and the
  // like) to the log file as information lines, keeping the terminal for
  // warnings and errors. The program installs it once, first thing.
  static void installMessageHandler();

  // "1.50 MB": the size with two decimals in steps of 1000.
  static QString transformedValue(double bytes);

  // The log folder: <application support>/<bundle identifier>.
  static QString logFolder();
  // Paths of "LogFile.txt" and "console.log", creating an empty file (0600)
  // when missing; empty when the folder is missing or the file cannot be made.
  static QString getLogFilePath();
  static QString getConsolFilePath();

  // Trims a file to the bound as described above; answers whether it did.
  // A file at most kTrimThreshold bytes long is left alone.
  static bool trimFileIfNeeded(const QString &path, const QByteArray &append = {});

private:
  Logger();
  std::mutex mutex_;        // one write at a time
  std::mutex consoleMutex_; // standard error's redirection
  int savedStderr_ = -1;    // the original standard error while redirected
  QString redirectedTo_;
  QTimer *consoleTimer_ = nullptr;
};
