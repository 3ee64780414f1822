#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

// One uploaded file as the hosted service's file list or the video-site
// list describes it. A plain record: lists hold shared pointers and compare
// records by identity.
class Files {
public:
  bool isVirus = false;
  qint64 m_fid = 0;
  qint64 m_fileSize = 0;
  qint64 m_updated_At = 0; // seconds since 1970
  qint64 m_userId = 0;
  qint64 m_docType = 0; // 4 image, 5 video-site video, 6 video, else a file
  QDateTime m_date;     // the day the record is filed under
  QString m_publicUrl;
  QString m_previewURL;
  QString m_fileName;
  QString m_storageUrl;
  QString is_virus_infected;
  QString m_tags; // joined by ","
  QString m_youtube_video_id;
};

using FilesPtr = std::shared_ptr<Files>;

// One day of a list: the day as "MMM dd, yyyy" and its records in arrival
// order.
struct FileSection {
  QString key;
  QList<FilesPtr> records;
};
using FileSections = QList<FileSection>;

// Day sections as every list of uploads shows them.
namespace DaySections {

// "MMM dd, yyyy" in the current locale and time zone.
QString keyForDate(const QDateTime &date);
// The key parsed back: midnight of that day in the local time zone (invalid
// when the text is not a day key).
QDateTime dateForKey(const QString &key);
// The date cut to its day: midnight of that day in the local time zone.
QDateTime dayOf(const QDateTime &date);

// Appends the record to the section of its day, or a new section at the end.
void file(FileSections &sections, const FilesPtr &record);
// Orders the sections by day (newest first unless ascending); records keep
// their order inside a day.
void sort(FileSections &sections, bool ascending = false);

// Where a record with this video-site id sits; {-1, -1} when nowhere.
struct Position {
  int section = -1;
  int item = -1;
};
Position findVideo(const FileSections &sections, const QString &videoId);
// Removes the record at the position; a day left empty goes with it.
FilesPtr removeAt(FileSections &sections, Position at);

} // namespace DaySections
