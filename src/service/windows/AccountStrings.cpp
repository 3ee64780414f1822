/*
 * Looks up the account windows' texts in a hash that is filled from a JSON resource at the first
 * lookup and reused from then on.
 */
#include "service/windows/AccountStrings.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace AccountStrings {

namespace {

const QHash<QString, QString> &table() {
  static const QHash<QString, QString> strings =
      loadTable(QStringLiteral(":/strings/accounts.en.json"));
  return strings;
}

} // namespace

QHash<QString, QString> loadTable(const QString &resource) {
  QHash<QString, QString> out;
  QFile file(resource);
  if (file.open(QIODevice::ReadOnly)) {
    // Malformed JSON yields an empty object and so an empty table. A value that isn't a string is
    // stored as empty text, and the lookup then returns that rather than the key.
    const QJsonObject obj = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = obj.begin(); it != obj.end(); ++it)
      out.insert(it.key(), it.value().toString());
  }
  return out;
}

QString text(const QString &key) {
  return table().value(key, key);
}

QString linkFontFamily() {
  return text(QStringLiteral("Font_Lucida_Grande"));
}

} // namespace AccountStrings
