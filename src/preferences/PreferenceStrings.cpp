#include "preferences/PreferenceStrings.h"

#include "service/windows/AccountStrings.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace PreferenceStrings {

namespace {

const QHash<QString, QString> &table() {
  static const QHash<QString, QString> strings = [] {
    QHash<QString, QString> out;
    QFile file(QStringLiteral(":/strings/preferences.en.json"));
    if (file.open(QIODevice::ReadOnly)) {
      const QJsonObject obj = QJsonDocument::fromJson(file.readAll()).object();
      for (auto it = obj.begin(); it != obj.end(); ++it)
        out.insert(it.key(), it.value().toString());
    }
    return out;
  }();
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
      out += args.value(next++);
      ++i;
    } else {
      out += f[i];
    }
  }
  return out;
}

} // namespace PreferenceStrings
