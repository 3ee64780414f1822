#pragma once

#include <QString>

namespace platform {

// Where the program keeps its files on Linux. Nothing here creates a folder
// unless its name says so.
namespace Folders {

QString bundleIdentifier(); // "org.korvel.Korvel"
QString bundleName();       // "Korvel"

QString configFolder();       // $XDG_CONFIG_HOME/Korvel
QString applicationSupport(); // $XDG_DATA_HOME/org.korvel.Korvel
QString documents();          // ~/Documents/Korvel
QString caches();             // $XDG_CACHE_HOME
QString downloads();          // ~/Downloads/Korvel
QString autostartFolder();    // $XDG_CONFIG_HOME/autostart

// A private per-user temporary folder (mode 0700), created on first use:
// $XDG_RUNTIME_DIR/korvel when available, else $TMPDIR/korvel-<uid>. A
// folder there that is not this user's own (planted by another user, a
// symbolic link, a file) is refused with a warning naming it, and the next
// one is used, last $XDG_CACHE_HOME/korvel-<uid>. Empty only when none can
// be used.
QString privateTemp();

// A fresh, empty file (mode 0600) with a unique name in privateTemp();
// "<prefix>XXXXXX<suffix>". Returns the path, or empty on failure.
QString makeUniqueTempFile(const QString &prefix, const QString &suffix);

// mkpath with the given permissions on the last component (e.g. 0700).
bool ensureFolder(const QString &path, int mode = 0755);

} // namespace Folders
} // namespace platform
