#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace platform {
class UserDefaults;
}

// What one answer of the version check says, read once for every place that
// asks (the tray's periodic check and Preferences' "Check Now"): what kind
// of answer it is, what it offers and which settings it writes.
struct VersionAnswer {
  enum class Kind {
    Failed,    // no answer at all: the check failed
    NoVersion, // an answer without "app_version", e.g. "App type Not Found."
    UpToDate,  // nothing newer than the running version
    Newer,     // a newer version is offered
  };

  Kind kind = Kind::Failed;
  QString version; // the service's "app_version"
  QString url;     // installer address, for a newer version
  bool force = false;
  QString message; // the service's "message"

  // Reads an answer against the running version. A newer version needs both
  // a higher "app_version" and "greater_version_found" as the text "true".
  static VersionAnswer read(const std::optional<QVariantMap> &userInfo, const QString &ownVersion);

  // Writes what this answer decides: the check time and the known version
  // for every answer carrying one. A forced newer version is pending, with
  // its installer's address; any other answer with a version ends a pending
  // forced update (the running version is current, or the service no longer
  // forces one) and keeps the stored address. A failed check or an answer
  // without a version changes nothing.
  void store(platform::UserDefaults &defaults) const;

  // An update download has ended, installed or failed: a forced update no
  // longer holds the user (a failed one is asked for again by the next
  // check).
  static void downloadEnded(platform::UserDefaults &defaults);

  // At launch: a forced update stored for a version no newer than the
  // running program (it was installed by other means) is no longer pending.
  static void settleInstalled(platform::UserDefaults &defaults, const QString &ownVersion);
};
