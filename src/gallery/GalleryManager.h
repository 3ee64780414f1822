#pragma once

#include "sharing/Files.h"

#include <QString>

// The gallery's search filter and the in-day sort. No state.
class GalleryManager {
public:
  // The sections whose records' names or tags contain the text (case
  // ignored); days with no match are left out, order is kept, the records
  // are the same objects. An empty or null text answers the input itself.
  static FileSections getFilterArrayWithFilesArray_searchText(const FileSections &sections,
                                                              const QString &searchText);
  // Each day's records ordered by update time (stable), oldest first when
  // ascending.
  static FileSections getSortedArrayWithFilesArray_isAscending(const FileSections &sections,
                                                               bool ascending);
};
