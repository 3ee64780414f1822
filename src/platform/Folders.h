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

// A private per-user temporary folder on disk (mode 0700), created on first
// use: $TMPDIR/korvel-<uid> (/tmp, which the system empties at boot), where
// recordings, conversions and other temporary files go; they may be large,
// so never the memory-backed runtime folder. A folder there that is not this
// user's own (planted by another user, a symbolic link, a file) is refused
// with a warning naming it, and $XDG_CACHE_HOME/korvel-<uid> is used. Empty
// only when neither can be used.
QString privateTemp();

// A private per-user folder for small runtime files such as sockets (mode
// 0700): $XDG_RUNTIME_DIR/korvel when there is a runtime folder, else
// privateTemp(). Refused like privateTemp(). Empty only when none can be used.
QString privateRuntime();

// A fresh, empty file (mode 0600) with a unique name in privateTemp();
// "<prefix>XXXXXX<suffix>". Returns the path, or empty on failure.
QString makeUniqueTempFile(const QString &prefix, const QString &suffix);

// mkpath with the given permissions on the last component (e.g. 0700).
bool ensureFolder(const QString &path, int mode = 0755);

} // namespace Folders
} // namespace platform
