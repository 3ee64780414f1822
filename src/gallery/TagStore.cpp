#include "gallery/TagStore.h"

#include "platform/UserDefaults.h"

#include <QSet>

namespace TagStore {

namespace {

QSet<QString> readSet() {
  const QVariant v = platform::UserDefaults::standard().value(QLatin1String(kKey));
  QSet<QString> out;
  if (v.typeId() != QMetaType::QStringList && v.typeId() != QMetaType::QVariantList)
    return out;
  for (const QVariant &item : v.toList())
    if (item.typeId() == QMetaType::QString && !item.toString().trimmed().isEmpty())
      out.insert(item.toString());
  return out;
}

void writeSet(const QSet<QString> &set) {
  QStringList list(set.begin(), set.end());
  list.sort();
  auto &defaults = platform::UserDefaults::standard();
  defaults.setValue(QLatin1String(kKey), list);
  defaults.synchronize();
}

} // namespace

QStringList tags() {
  const QSet<QString> set = readSet();
  QStringList list(set.begin(), set.end());
  list.sort();
  return list;
}

QStringList split(const QString &commaJoined) {
  QStringList out;
  for (const QString &t : commaJoined.split(','))
    if (!t.trimmed().isEmpty())
      out << t.trimmed();
  return out;
}

void addTags(const QStringList &list) {
  QSet<QString> set = readSet();
  const auto before = set.size();
  for (const QString &t : list)
    if (!t.trimmed().isEmpty())
      set.insert(t.trimmed());
  if (set.size() != before)
    writeSet(set);
}

void removeTags(const QStringList &list) {
  QSet<QString> set = readSet();
  bool changed = false;
  for (const QString &t : list)
    changed = set.remove(t.trimmed()) || changed;
  if (changed)
    writeSet(set);
}

} // namespace TagStore
