/*
 * Groups uploads into one section per local calendar day and finds or removes them there. A
 * section knows its day only as text, which sort parses back, so writing and reading must share
 * one format and locale. A Position from findVideo can go to removeAt, but holds only until the
 * sections change.
 */
#include "sharing/Files.h"

#include <QLocale>

#include <algorithm>

namespace DaySections {
namespace {
const QString kDayFormat = QStringLiteral("MMM dd, yyyy");
} // namespace

QString keyForDate(const QDateTime &date) {
  return QLocale().toString(date.toLocalTime(), kDayFormat);
}

QDateTime dateForKey(const QString &key) {
  const QDate day = QLocale().toDate(key, kDayFormat);
  return day.isValid() ? day.startOfDay() : QDateTime();
}

QDateTime dayOf(const QDateTime &date) {
  return date.isValid() ? date.toLocalTime().date().startOfDay() : QDateTime();
}

void file(FileSections &sections, const FilesPtr &record) {
  const QString key = keyForDate(record->m_date);
  for (FileSection &s : sections)
    if (s.key == key) {
      s.records.append(record);
      return;
    }
  sections.append({key, {record}});
}

void sort(FileSections &sections, bool ascending) {
  // Compared as dates, since as text "Apr" would come before "Jan". The stable sort leaves
  // sections of equal days in their order.
  std::stable_sort(sections.begin(), sections.end(),
                   [ascending](const FileSection &a, const FileSection &b) {
                     const QDateTime da = dateForKey(a.key);
                     const QDateTime db = dateForKey(b.key);
                     return ascending ? da < db : db < da;
                   });
}

Position findVideo(const FileSections &sections, const QString &videoId) {
  // Records without a video id hold an empty one, so an empty search would match the first of
  // them.
  if (videoId.isEmpty())
    return {};
  for (int s = 0; s < sections.size(); ++s)
    for (int i = 0; i < sections[s].records.size(); ++i)
      if (sections[s].records[i]->m_youtube_video_id == videoId)
        return {s, i};
  return {};
}

FilesPtr removeAt(FileSections &sections, Position at) {
  if (at.section < 0 || at.section >= sections.size())
    return {};
  QList<FilesPtr> &records = sections[at.section].records;
  if (at.item < 0 || at.item >= records.size())
    return {};
  FilesPtr removed = records.takeAt(at.item);
  // `records` refers into the section and must not be used once the section is removed.
  if (records.isEmpty())
    sections.removeAt(at.section);
  return removed;
}

} // namespace DaySections
