#pragma once

#include <QStringList>

// The local store of tags used for suggestions (settings::tagsStored): a
// set of tag texts. A missing or unreadable value reads as no tags.
namespace TagStore {

QStringList tags();                    // sorted
void addTags(const QStringList &tags); // blanks and duplicates are skipped
void removeTags(const QStringList &tags);
// The tags of a comma-joined text, trimmed, empties dropped.
QStringList split(const QString &commaJoined);

} // namespace TagStore
