#pragma once

#include <QString>

namespace platform {

// Starting the program when the user logs in: an XDG autostart entry,
// Folders::autostartFolder() + "/korvel.desktop".
namespace Autostart {

QString entryPath();

// Writes (or refreshes) the entry so that it starts `program`. Returns false
// when the file cannot be written.
bool enable(const QString &program);

bool isEnabled();

// What the entry starts for a program at `self`: the command named by
// KORVEL_AUTOSTART_COMMAND when that is an absolute path of an executable
// file (the run command names itself, so a login starts the program with
// the service it runs against), otherwise `self`.
QString programToStart(const QString &self);

// The Exec value for a program path, quoted as desktop entries require.
QString execValue(const QString &program);

} // namespace Autostart
} // namespace platform
