/*
 * Keeps the service's files in four lists grouped by day (media, images, videos, others) and loads
 * them page by page. A request goes out through requester_ and moves that type's page counter on
 * at once. The answer comes back separately: pageAnswered notes which request it belongs to, then
 * processResponseFilesArray builds the records, files them and sets the counter back if the page
 * was empty. That note serves one answer only, so the two calls must come in this order. Images
 * and videos are filed both in their own list and in the media list.
 */
#include "gallery/FileManager.h"

#include "service/KorvelServiceProvider.h"
#include "service/ServiceLog.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace {

const QString kMediaPage = QStringLiteral("Media_Page");
const QString kImagePage = QStringLiteral("Image_Page");
const QString kVideoPage = QStringLiteral("Video_Page");
const QString kFilePage = QStringLiteral("File_Page");

// A missing key and a null value both count as absent; a zero counts as present.
bool present(const QVariantMap &m, const char *key) {
  const QVariant v = m.value(QLatin1String(key));
  return v.isValid() && !v.isNull();
}

// Removes every record with the id from the sections; a day left empty goes.
bool removeId(FileSections &sections, qint64 id) {
  bool removed = false;
  // Runs backwards so that removing an emptied day does not shift the days still to be visited.
  for (int s = sections.size() - 1; s >= 0; --s) {
    QList<FilesPtr> &records = sections[s].records;
    const auto before = records.size();
    records.removeIf([id](const FilesPtr &r) { return r->m_fid == id; });
    removed = removed || records.size() != before;
    if (records.isEmpty())
      sections.removeAt(s);
  }
  return removed;
}

} // namespace

FileManager *FileManager::sharedInstance() {
  static FileManager *instance = new FileManager;
  return instance;
}

FileManager::FileManager(QObject *parent) : QObject(parent) {
  pageDictionary = {{kMediaPage, 1}, {kImagePage, 1}, {kVideoPage, 1}, {kFilePage, 1}};
  // With an empty requester_ nothing is sent, but the page counters still move.
  requester_ = [](qint64 type, qint64 page, bool ascending) {
    KorvelServiceProvider::sharedInstance()->getFileListWithDocType_AndPageIndex_isAscending(
        int(type), page, ascending);
  };
}

// Types other than 0, 1 and 2 share one counter, just as they share one list in mutableList.
QString FileManager::pageKeyForType(qint64 type) {
  switch (type) {
  case 0:
    return kMediaPage;
  case 1:
    return kImagePage;
  case 2:
    return kVideoPage;
  default:
    return kFilePage;
  }
}

// Turns the filter text of a request back into its type. "-1" has none, so an empty answer to it
// moves no counter; other texts give 4, which lands in the default branches.
std::optional<qint64> FileManager::typeForFilter(const QString &filter) {
  if (filter == QLatin1String("4,6"))
    return 0;
  if (filter == QLatin1String("4"))
    return 1;
  if (filter == QLatin1String("6"))
    return 2;
  if (filter == QLatin1String("-1"))
    return std::nullopt;
  return 4;
}

qint64 FileManager::getPageIndexForType(qint64 type) const {
  return pageDictionary.value(pageKeyForType(type), 1).toLongLong();
}

void FileManager::setpageIndex_ForType(qint64 page, qint64 type) {
  pageDictionary.insert(pageKeyForType(type), page);
}

// The cast only reuses the switch in mutableList. The reference is to the live list, so a later
// refresh or answer changes what the caller sees.
const FileSections &FileManager::listForType(qint64 type) const {
  return const_cast<FileManager *>(this)->mutableList(type);
}

FileSections &FileManager::mutableList(qint64 type) {
  switch (type) {
  case 0:
    return mediaFilesArray;
  case 1:
    return imageFilesArray;
  case 2:
    return videoFilesArray;
  default:
    return otherFilesArray;
  }
}

void FileManager::getNextPageForType_isAscending(qint64 type_, bool ascending) {
  // Remembered for the answer: type is the fallback when no request was noted, isAscending the
  // order used by sortAll.
  type = type_;
  isAscending = ascending;
  const qint64 page = getPageIndexForType(type_);
  if (requester_)
    requester_(type_, page, ascending);
  ServiceLog::write(0, QStringLiteral("***===>> file pageIndex %1").arg(page));
  // Moves on before the answer arrives, so two quick calls starting at 2 ask for pages 2 and 3.
  setpageIndex_ForType(page + 1, type_);
}

void FileManager::refreshPageForType_isAscending(qint64 type_, bool ascending) {
  type = type_;
  isAscending = ascending;
  switch (type_) {
  case 0:
    // The image and video lists must go too: an id still in one of them is skipped when its page
    // arrives and would never reach the emptied media list.
    imageFilesArray.clear();
    videoFilesArray.clear();
    mediaFilesArray.clear();
    break;
  case 1:
    // The media list keeps its images meanwhile; they are replaced one by one as the new records
    // arrive.
    imageFilesArray.clear();
    break;
  case 2:
    videoFilesArray.clear();
    break;
  case -1:
    // Also resets the counters, the total and the noted answer, and emits listsChanged before the
    // request goes out.
    removeAllData();
    break;
  default:
    otherFilesArray.clear();
    break;
  }
  if (requester_)
    requester_(type_, 1, ascending);
  // Page 1 is on its way: the next page to ask for is 2.
  setpageIndex_ForType(2, type_);
  emit listsChanged();
}

void FileManager::pageAnswered(const QString &filter, qint64 page) {
  answered_ = Answered{filter, page};
}

void FileManager::setTotalCount(qint64 count) {
  totalCount = qint32(count);
}

// Null means the entry cannot be filed, and the caller skips it. Absent optional keys leave their
// fields at the default.
FilesPtr FileManager::recordFromDictionary(const QVariantMap &d) {
  if (!present(d, "id"))
    return nullptr;
  bool ok = false;
  const qint64 id = d.value("id").toLongLong(&ok);
  if (!ok || id == 0)
    return nullptr;
  // Without "updated_at" the record has no day of its own: its creation
  // time stands in; without either it cannot be filed.
  const char *timeKey = present(d, "updated_at") ? "updated_at" : "created_at";
  if (!present(d, timeKey))
    return nullptr;
  auto r = std::make_shared<Files>();
  r->isVirus = false;
  r->m_fid = id;
  if (present(d, "size"))
    r->m_fileSize = d.value("size").toLongLong();
  r->m_updated_At = d.value(timeKey).toLongLong();
  // Local time: 82800 is 23:00 UTC, but 01:00 of the next day at UTC+2.
  r->m_date = QDateTime::fromSecsSinceEpoch(r->m_updated_At);
  if (present(d, "user_id"))
    r->m_userId = d.value("user_id").toLongLong();
  // -1 is neither 4 nor 6, so a record without a type goes to the other files.
  r->m_docType = present(d, "doc_type") ? d.value("doc_type").toLongLong() : -1;
  if (present(d, "public_link"))
    r->m_publicUrl = d.value("public_link").toString();
  if (present(d, "preview_url2"))
    r->m_previewURL = d.value("preview_url2").toString();
  if (present(d, "filename"))
    r->m_fileName = d.value("filename").toString();
  if (present(d, "tags"))
    r->m_tags = d.value("tags").toString();
  if (present(d, "storage_url"))
    r->m_storageUrl = d.value("storage_url").toString();
  else if (present(d, "short_url"))
    r->m_storageUrl = d.value("short_url").toString();
  // Only a text value is taken, and only "Q" sets isVirus; a number or boolean leaves it false.
  const QVariant virus = d.value("is_virus_infected");
  if (present(d, "is_virus_infected") && virus.typeId() == QMetaType::QString) {
    r->is_virus_infected = virus.toString();
    r->isVirus = r->is_virus_infected == QLatin1String("Q");
  }
  return r;
}

void FileManager::processResponseFilesArray(const QVariantList &files) {
  // Taken and cleared in one step, so a later answer without a note cannot reuse it.
  const std::optional<Answered> answered = std::exchange(answered_, std::nullopt);
  if (files.isEmpty()) {
    // The page asked for did not exist: ask for it again next time. Only
    // the counter of the request that asked moves, and only when it still
    // points past that page.
    if (answered) {
      const std::optional<qint64> t = typeForFilter(answered->filter);
      // Asked for page 3, the counter stands at 4 and returns to 3. If page 4 was requested
      // meanwhile it stands at 5 and is left alone.
      if (t && getPageIndexForType(*t) == answered->page + 1)
        setpageIndex_ForType(answered->page, *t);
    } else {
      // Without a note, the type last requested steps back by one, but not below page 1.
      setpageIndex_ForType(std::max<qint64>(1, getPageIndexForType(type) - 1), type);
    }
  }
  // The ids each list holds, so a page is filed in one pass.
  QHash<const FileSections *, QSet<qint64>> known;
  const auto idsOf = [&known](const FileSections &list) -> QSet<qint64> & {
    auto it = known.find(&list);
    if (it == known.end()) {
      QSet<qint64> ids;
      for (const FileSection &s : list)
        for (const FilesPtr &r : s.records)
          ids.insert(r->m_fid);
      it = known.insert(&list, ids);
    }
    return *it;
  };
  for (const QVariant &v : files) {
    const QVariantMap d = v.toMap();
    const FilesPtr r = recordFromDictionary(d);
    if (!r)
      continue;
    FileSections &list = r->m_docType == 4   ? imageFilesArray
                         : r->m_docType == 6 ? videoFilesArray
                                             : otherFilesArray;
    // This reference holds only until idsOf adds another list, since QHash may then move its
    // entries; it is not used after mediaIds is fetched.
    QSet<qint64> &ids = idsOf(list);
    // The record already held stays as it is, in the media list too, so overlapping pages add
    // nothing twice.
    if (ids.contains(r->m_fid))
      continue;
    ids.insert(r->m_fid);
    DaySections::file(list, r);
    if (r->m_docType == 4 || r->m_docType == 6) {
      // The media list takes the newest record of a file, never a second
      // one: in its place when the day is the same.
      bool replaced = false;
      QSet<qint64> &mediaIds = idsOf(mediaFilesArray);
      const QString key = DaySections::keyForDate(r->m_date);
      if (mediaIds.contains(r->m_fid))
        for (FileSection &s : mediaFilesArray)
          for (FilesPtr &old : s.records)
            if (!replaced && old->m_fid == r->m_fid && s.key == key) {
              old = r;
              replaced = true;
            }
      if (!replaced) {
        // Reached for a new id or a changed day: the old record, if there is one, leaves its
        // former day before the new one is filed.
        removeId(mediaFilesArray, r->m_fid);
        DaySections::file(mediaFilesArray, r);
        mediaIds.insert(r->m_fid);
      }
    }
  }
  // Sorts the older records as well, since the direction may have changed since they were filed.
  sortAll();
  emit listsChanged();
}

void FileManager::sortAll() {
  DaySections::sort(mediaFilesArray, isAscending);
  DaySections::sort(imageFilesArray, isAscending);
  DaySections::sort(videoFilesArray, isAscending);
  DaySections::sort(otherFilesArray, isAscending);
}

bool FileManager::removeFileWithId(qint64 id) {
  bool removed = false;
  // removeId stands first in the "or" so that it runs for each list; an image sits in two of them
  // and must leave both.
  for (FileSections *list :
       {&mediaFilesArray, &imageFilesArray, &videoFilesArray, &otherFilesArray})
    removed = removeId(*list, id) || removed;
  if (removed)
    emit listsChanged();
  return removed;
}

// Searches the media list first, so its record is the one returned for an image or video.
FilesPtr FileManager::fileWithId(qint64 id) const {
  for (const FileSections *list :
       {&mediaFilesArray, &imageFilesArray, &videoFilesArray, &otherFilesArray})
    for (const FileSection &s : *list)
      for (const FilesPtr &r : s.records)
        if (r->m_fid == id)
          return r;
  return nullptr;
}

bool FileManager::isTagUsedByOtherFile(const QString &tag, qint64 exceptId) const {
  const QString wanted = tag.trimmed();
  if (wanted.isEmpty())
    return false;
  for (const FileSections *list :
       {&mediaFilesArray, &imageFilesArray, &videoFilesArray, &otherFilesArray})
    for (const FileSection &s : *list)
      for (const FilesPtr &r : s.records) {
        if (r->m_fid == exceptId)
          continue;
        // Compares whole tags without regard to case or outer spaces: "Red, blue" matches "Blue"
        // but not "blu".
        for (const QString &t : r->m_tags.split(','))
          if (t.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
      }
  return false;
}

void FileManager::removeAllData() {
  imageFilesArray.clear();
  videoFilesArray.clear();
  otherFilesArray.clear();
  mediaFilesArray.clear();
  for (const QString &key : {kMediaPage, kImagePage, kVideoPage, kFilePage})
    pageDictionary.insert(key, 1);
  totalCount = 0;
  // Otherwise a note from before the reset could be matched against the fresh counters.
  answered_.reset();
  emit listsChanged();
}
