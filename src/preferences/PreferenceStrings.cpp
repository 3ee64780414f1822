/*
 * Looks up interface texts in the preferences table first, then in the account strings, and fills
 * their placeholders.
 */
#include "preferences/PreferenceStrings.h"

#include "service/windows/AccountStrings.h"

#include <QStringList>

namespace PreferenceStrings {

namespace {

const QHash<QString, QString> &table() {
  static const QHash<QString, QString> strings =
      AccountStrings::loadTable(QStringLiteral(":/strings/preferences.en.json"));
  return strings;
}

} // namespace

QString text(const QString &key) {
  const auto it = table().constFind(key);
  return it != table().constEnd() ? *it : AccountStrings::text(key);
}

QString format(const QString &key, const QStringList &args) {
  QString out;
  const QString f = text(key);
  int next = 0;
  for (int i = 0; i < f.size(); ++i) {
    if (f[i] == QLatin1Char('%') && i + 1 < f.size() &&
        (f[i + 1] == QLatin1Char('@') || f[i + 1] == QLatin1Char('d'))) {
      // Arguments are used in order, whichever placeholder stands there: "%@ of %d" with "a" and
      // "3" gives "a of 3". A missing argument becomes empty text.
      out += args.value(next++);
      ++i;
    } else {
      out += f[i];
    }
  }
  return out;
}

} // namespace PreferenceStrings
