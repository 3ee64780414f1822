/*
 * Looks up texts in JSON tables bundled as Qt resources, caching each table on first use.
 */
#include "drawing/DrawingStrings.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

// Q_INIT_RESOURCE must not be used inside a namespace, hence this global function.
static void initDrawingResources() { Q_INIT_RESOURCE(drawing_resources); }

namespace drawing {

QString localizedString(const QString &table, const QString &key) {
  static QHash<QString, QHash<QString, QString>> tables;
  auto it = tables.find(table);
  if (it == tables.end()) {
    initDrawingResources();
    QHash<QString, QString> texts;
    QFile file(QStringLiteral(":/drawing/strings/%1.json").arg(table));
    if (file.open(QIODevice::ReadOnly)) {
      const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
      for (auto entry = object.begin(); entry != object.end(); ++entry)
        if (entry.value().isString())
          texts.insert(entry.key(), entry.value().toString());
    }
    // A table that could not be read is cached empty, so it is not tried again.
    it = tables.insert(table, texts);
  }
  return it->value(key, key);
}

} // namespace drawing
