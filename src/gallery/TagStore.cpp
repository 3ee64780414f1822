/*
 * Keeps the suggestion tags as a set in the settings. Each call reads the stored list afresh, and
 * a changed set is written back and synchronized at once, so no copy in memory can go stale.
 */
#include "gallery/TagStore.h"

#include "platform/Settings.h"

#include <QSet>

namespace TagStore {

namespace {

QSet<QString> readSet() {
  QSet<QString> out;
  for (const QString &tag : settings::tagsStored.get())
    if (!tag.trimmed().isEmpty())
      out.insert(tag);
  return out;
}

void writeSet(const QSet<QString> &set) {
  QStringList list(set.begin(), set.end());
  // A QSet has no fixed order; sorting makes the same tags always store as the same list.
  list.sort();
  settings::tagsStored.set(list);
  platform::UserDefaults::standard().synchronize();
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
  // Adding can only grow the set, so an equal size means nothing new and the write is skipped.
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
