#pragma once

#include <QString>

// The string table of the preferences, update, report and crash windows,
// loaded once from ":/strings/preferences.en.json". A key it lacks is
// looked up in the account windows' table; a key found nowhere answers
// itself, so a missing text is visible but harmless.
namespace PreferenceStrings {

QString text(const QString &key);

// A localized format with "%@" (and "%d") filled in order by the arguments.
QString format(const QString &key, const QStringList &args);

} // namespace PreferenceStrings

inline QString prefText(const char *key) {
  return PreferenceStrings::text(QString::fromLatin1(key));
}
