// A program that starts as Korvel does (its start remembered for a
// relaunch), finds the crash of an earlier run and answers the crash
// question with "Relaunch". Arguments: the crash folder and a log to which
// every run appends one line; a run that finds no crash writes "again" to
// descriptor 3 when its parent gave it one, and ends.
#include "platform/ProcessRestart.h"
#include "preferences/CrashHandler.h"
#include "support/TestResponder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Whether a descriptor of this process has `path` open.
bool holds(const QString &path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (canonical.isEmpty())
    return false;
  for (const QFileInfo &fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files))
    if (fd.symLinkTarget() == canonical)
      return true;
  return false;
}

} // namespace

int main(int argc, char **argv) {
  platform::ProcessRestart::rememberStart(argc, argv);
  if (argc < 3)
    return 2;
  int rc = 0;
  {
    QApplication app(argc, argv);
    app.setApplicationName("Korvel");
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QFile log(QString::fromLocal8Bit(argv[2]));
    if (!log.open(QIODevice::Append | QIODevice::Text))
      return 3;
    if (log.size() > 400)
      return 4; // never a relaunch loop
    const QString ownFile = folder + "/opened-by-a-run";
    QStringList args;
    for (int i = 0; i < argc; ++i)
      args << QString::fromLocal8Bit(argv[i]);
    const bool crashed = CrashHandler::pendingCrash(folder).has_value();
    log.write(QStringLiteral("pid=%1 crashed=%2 leaked=%3 probe=%4 args=%5\n")
                  .arg(::getpid())
                  .arg(int(crashed))
                  .arg(int(holds(ownFile)))
                  .arg(qEnvironmentVariable("KORVEL_RELAUNCH_PROBE"), args.join('|'))
                  .toUtf8());
    log.close();
    if (!crashed) {
      if (::fcntl(3, F_GETFD) >= 0) [[maybe_unused]]
        const auto n = ::write(3, "again\n", 6);
      return 0;
    }
    // A descriptor of this run's own, not marked close-on-exec.
    QFile(ownFile).open(QIODevice::WriteOnly);
    [[maybe_unused]] const int own = ::open(QFile::encodeName(ownFile).constData(), O_RDONLY);
    platform::Presenters::TestResponder responder;
    responder.answerAlert(1); // "Relaunch"
    CrashHandler::start(folder);
    rc = app.exec();
  }
  return platform::ProcessRestart::finish(rc);
}
