#pragma once

#include <QStringList>

// The local store of tags used for suggestions (setting "k_TAGS_STORED"):
// a set of tag texts. A missing or unreadable value reads as no tags.
namespace TagStore {

inline constexpr char kKey[] = "k_TAGS_STORED";

QStringList tags();                    // sorted
void addTags(const QStringList &tags); // blanks and duplicates are skipped
void removeTags(const QStringList &tags);
// The tags of a comma-joined text, trimmed, empties dropped.
QStringList split(const QString &commaJoined);

} // namespace TagStore
