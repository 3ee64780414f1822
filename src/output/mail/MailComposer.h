#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Opens a new message in the user's mail program through xdg-email. The
// program is started with an argument list, never through a shell: the
// subject, the body (which carries the user's display name and links) and
// the attachment paths are single arguments whatever they contain.
namespace MailComposer {

struct Message {
  QString subject;
  QString body;
  QStringList attachments; // local file paths
};

// The greeting, the optional link and the closing with the display name.
QString shareBody(const QString &displayName, const QString &link = QString());
// "Korvel screenshot".
QString subject();

// The argument list for xdg-email.
QStringList arguments(const Message &message);

// How a program is started: answers false with the reason when it could not
// be. Tests install their own.
using Launcher =
    std::function<bool(const QString &program, const QStringList &arguments, QString *error)>;
void setLauncher(Launcher launcher); // empty: back to the real one
// The message the user sees when no mail program can be started.
QString noMailProgramMessage();

// Opens the message; answers false with the reason in *error when no mail
// program could be started.
bool compose(const Message &message, QString *error);

} // namespace MailComposer
