#pragma once

#include <QHash>
#include <QString>

// The account windows' string table: localized keys and their texts, loaded
// once from the compiled-in resource ":/strings/accounts.en.json". A key
// without an entry answers itself, so a missing text is visible but harmless.
namespace AccountStrings {

QString text(const QString &key);

// The font family named by the localized key "Font_Lucida_Grande".
QString linkFontFamily();

// A string table: a JSON object of key and text in a resource file; empty
// when it cannot be read.
QHash<QString, QString> loadTable(const QString &resource);

} // namespace AccountStrings

// Short form used throughout the windows.
inline QString accountText(const char *key) {
  return AccountStrings::text(QString::fromLatin1(key));
}
