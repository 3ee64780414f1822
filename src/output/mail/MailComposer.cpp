/*
 * Builds an argument list for xdg-email and starts the program detached. compose() turns the
 * message into arguments and hands them to the launcher set with setLauncher(), or to
 * startDetached() when none is set. The built-in start reports failure as false plus a text in
 * *error.
 */
#include "output/mail/MailComposer.h"

#include <QObject>
#include <QProcess>
#include <QStandardPaths>

namespace MailComposer {

namespace {

// Success means only that the process was started; how it ends is not observed. The error pointer
// may be null.
bool startDetached(const QString &program, const QStringList &args, QString *error) {
  const QString path = QStandardPaths::findExecutable(program);
  if (path.isEmpty()) {
    if (error)
      *error = noMailProgramMessage();
    return false;
  }
  QProcess process;
  process.setProgram(path);
  process.setArguments(args);
  // With the null device on all three streams, the detached program does not share this program's
  // terminal.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  if (!process.startDetached()) {
    if (error)
      *error = noMailProgramMessage();
    return false;
  }
  return true;
}

// The static is built on first use, so it exists whenever setLauncher() or compose() asks for it.
Launcher &launcher() {
  static Launcher l;
  return l;
}

} // namespace

QString subject() {
  return QStringLiteral("Korvel screenshot");
}

QString shareBody(const QString &displayName, const QString &link) {
  QString body =
      QStringLiteral("Hello,\nI would like to share a file with you on Korvel by Zelcor.\n");
  if (!link.isEmpty())
    body += link + QLatin1Char('\n');
  body += QStringLiteral("\nThanks,\n") + displayName;
  return body;
}

// An empty subject or body is left out along with its option.
QStringList arguments(const Message &message) {
  QStringList args{QStringLiteral("--utf8")};
  if (!message.subject.isEmpty())
    args << QStringLiteral("--subject") << message.subject;
  if (!message.body.isEmpty())
    args << QStringLiteral("--body") << message.body;
  for (const QString &path : message.attachments)
    args << QStringLiteral("--attach") << path;
  return args;
}

void setLauncher(Launcher l) {
  launcher() = std::move(l);
}

QString noMailProgramMessage() {
  return QObject::tr("No e-mail program is set up on this computer. Set one up as the "
                     "default mail program (xdg-email opens it) and try again.");
}

bool compose(const Message &message, QString *error) {
  const QString program = QStringLiteral("xdg-email");
  const QStringList args = arguments(message);
  if (launcher())
    return launcher()(program, args, error);
  return startDetached(program, args, error);
}

} // namespace MailComposer
