/*
 * Searches and orders day sections by building new section lists around the same record pointers,
 * so the caller's lists keep their contents and order.
 */
#include "gallery/GalleryManager.h"

#include <algorithm>

FileSections GalleryManager::getFilterArrayWithFilesArray_searchText(const FileSections &sections,
                                                                     const QString &searchText) {
  if (searchText.isEmpty())
    return sections;
  // Lowering both sides lets "CAT" find "cat.png"; a match anywhere in the text counts.
  const QString q = searchText.toLower();
  FileSections out;
  for (const FileSection &s : sections) {
    QList<FilesPtr> kept;
    for (const FilesPtr &r : s.records) {
      if (r->m_fileName.isEmpty())
        continue; // a record without a name (absent or empty) is never found
      if (r->m_fileName.toLower().contains(q) ||
          (!r->m_tags.isNull() && r->m_tags.toLower().contains(q)))
        kept.append(r);
    }
    if (!kept.isEmpty())
      out.append({s.key, kept});
  }
  return out;
}

FileSections GalleryManager::getSortedArrayWithFilesArray_isAscending(const FileSections &sections,
                                                                      bool ascending) {
  FileSections out = sections;
  for (FileSection &s : out)
    std::stable_sort(
        s.records.begin(), s.records.end(), [ascending](const FilesPtr &a, const FilesPtr &b) {
          // Strict comparisons both ways leave equal times in their incoming order: 5, 3, 5
          // ascending becomes 3, 5, 5 with the first 5 still ahead.
          return ascending ? a->m_updated_At < b->m_updated_At : a->m_updated_At > b->m_updated_At;
        });
  return out;
}
