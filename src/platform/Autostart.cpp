/*
 * Manages the desktop entry that starts the program at login. The presence of the file is the
 * whole state: isEnabled only looks for it and never reads its content. A caller can pass the
 * result of programToStart to enable, which quotes it through execValue and writes the entry.
 */
#include "platform/Autostart.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform::Autostart {

QString entryPath() {
  return Folders::autostartFolder() + "/korvel.desktop";
}

QString execValue(const QString &program) {
  // Quoted argument rules of the desktop entry format: inside double quotes
  // the characters " ` $ and the backslash are escaped with a backslash; the
  // value's own string escaping then doubles every backslash once more.
  QString quoted;
  // The first pass escapes for the quotes and the second for the string value, so the order
  // matters: a$b becomes a\$b, then a\\$b, and a single backslash ends up as four.
  for (const QChar c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      quoted += '\\';
    quoted += c;
  }
  quoted.replace("\\", "\\\\");
  return '"' + quoted + '"';
}

QString programToStart(const QString &self) {
  const QString command = qEnvironmentVariable("KORVEL_AUTOSTART_COMMAND");
  const QFileInfo info(command);
  if (command.isEmpty() || !info.isAbsolute() || !info.isFile() || !info.isExecutable())
    return self;
  return info.absoluteFilePath();
}

bool enable(const QString &program) {
  // A line break in the path would end the Exec line and turn the rest into further lines of the
  // entry.
  if (program.isEmpty() || program.contains('\n') || program.contains('\r'))
    return false;
  const QByteArray content = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Korvel\n"
                                            "Comment=Screen capture and recording\n"
                                            "Exec=%1\n"
                                            "Terminal=false\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(execValue(program))
                                 .toUtf8();
  QFile existing(entryPath());
  // An entry that already holds these exact bytes is left untouched.
  if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
    return true;
  existing.close();
  if (!QDir().mkpath(Folders::autostartFolder()))
    return false;
  QSaveFile file(entryPath());
  if (!file.open(QIODevice::WriteOnly))
    return false;
  file.write(content);
  // The old entry is replaced only here, and an earlier failed write also makes this return false.
  return file.commit();
}

bool isEnabled() {
  return QFile::exists(entryPath());
}

} // namespace platform::Autostart
