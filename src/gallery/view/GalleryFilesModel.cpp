/*
 * Serves days and their records as a two-level tree and keeps the selection and download state
 * that cells display. The internal id of an index tells the levels apart: 0 for a day, section
 * number plus one for a record. setSections rebuilds two lookup tables, by preview key and by file
 * id, through which later changes find the cells to refresh. Selection and downloads are stored by
 * file id, so they survive a change of sections.
 */
#include "gallery/view/GalleryFilesModel.h"

#include "gallery/cache/PreviewLoader.h"

#include <QImage>

GalleryFilesModel::GalleryFilesModel(QObject *parent) : QAbstractItemModel(parent) {}

QString GalleryFilesModel::previewKey(const Files &record) {
  return record.m_previewURL;
}

// The loader is not owned here. The old one is disconnected first so that it no longer triggers
// updates for this model.
void GalleryFilesModel::setPreviewLoader(PreviewLoader *loader) {
  if (loader_)
    disconnect(loader_, nullptr, this, nullptr);
  loader_ = loader;
  if (loader_)
    connect(loader_, &PreviewLoader::previewReady, this, &GalleryFilesModel::previewReady);
}

// The tables hold positions in sections_, so they are rebuilt before endResetModel, when views
// start reading again. Several records may share a preview key and all are listed; for a repeated
// file id the last position wins. Record pointers must not be null.
void GalleryFilesModel::setSections(const FileSections &sections, qint64 tab) {
  beginResetModel();
  sections_ = sections;
  tab_ = tab;
  byPreviewKey_.clear();
  byId_.clear();
  for (int s = 0; s < sections_.size(); ++s)
    for (int i = 0; i < sections_[s].records.size(); ++i) {
      const Files &r = *sections_[s].records[i];
      byPreviewKey_[previewKey(r)].append({s, i});
      byId_.insert(r.m_fid, {s, i});
    }
  endResetModel();
}

void GalleryFilesModel::setSelectedIds(const QSet<qint64> &ids) {
  // Just the ids that were added or dropped are refreshed: going from {1, 2, 3} to {2, 3, 4}
  // touches 1 and 4. The new set is stored before the signals, since views read it while handling
  // them.
  const QSet<qint64> changed = (selected_ - ids) + (ids - selected_);
  selected_ = ids;
  for (qint64 id : changed)
    recordChanged(id);
}

void GalleryFilesModel::setDownloadPercent(qint64 id, int percent) {
  if (percent < 0)
    downloads_.remove(id);
  else
    downloads_.insert(id, percent);
  recordChanged(id);
}

// An id that is not on display emits nothing, but its state stays stored and shows once a later
// setSections brings the record in.
void GalleryFilesModel::recordChanged(qint64 id) {
  const QModelIndex at = indexOfId(id);
  if (at.isValid())
    emit dataChanged(at, at);
}

void GalleryFilesModel::previewReady(const QString &key) {
  for (const auto &[s, i] : byPreviewKey_.value(key)) {
    const QModelIndex at = indexOf(s, i);
    emit dataChanged(at, at, {PreviewRole});
  }
}

FilesPtr GalleryFilesModel::record(int section, int item) const {
  if (section < 0 || section >= sections_.size())
    return nullptr;
  const QList<FilesPtr> &records = sections_[section].records;
  return item >= 0 && item < records.size() ? records[item] : nullptr;
}

FilesPtr GalleryFilesModel::record(const QModelIndex &index) const {
  if (!index.isValid() || index.internalId() == 0)
    return nullptr;
  return record(int(index.internalId()) - 1, index.row());
}

QModelIndex GalleryFilesModel::indexOf(int section, int item) const {
  // record does the range check, so a position outside the sections gives an invalid index instead
  // of a dangling one.
  return record(section, item) ? createIndex(item, 0, quintptr(section + 1)) : QModelIndex();
}

QModelIndex GalleryFilesModel::indexOfId(qint64 id) const {
  const auto it = byId_.constFind(id);
  return it == byId_.cend() ? QModelIndex() : indexOf(it->first, it->second);
}

int GalleryFilesModel::recordCount() const {
  int n = 0;
  for (const FileSection &s : sections_)
    n += int(s.records.size());
  return n;
}

QModelIndex GalleryFilesModel::index(int row, int column, const QModelIndex &parent) const {
  if (column != 0 || row < 0)
    return {};
  if (!parent.isValid())
    return row < sections_.size() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
  // Records have no children, so only a day can be a parent.
  if (parent.internalId() != 0)
    return {};
  return indexOf(parent.row(), row);
}

QModelIndex GalleryFilesModel::parent(const QModelIndex &child) const {
  if (!child.isValid() || child.internalId() == 0)
    return {};
  // A record with internal id 3 belongs to section 2, so its parent is the day in row 2.
  return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int GalleryFilesModel::rowCount(const QModelIndex &parent) const {
  if (!parent.isValid())
    return int(sections_.size());
  if (parent.internalId() != 0 || parent.row() >= sections_.size())
    return 0;
  return int(sections_[parent.row()].records.size());
}

int GalleryFilesModel::columnCount(const QModelIndex &) const {
  return 1;
}

QVariant GalleryFilesModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid())
    return {};
  if (index.internalId() == 0)
    return role == Qt::DisplayRole && index.row() < sections_.size()
               ? QVariant(sections_[index.row()].key)
               : QVariant();
  const FilesPtr r = record(index);
  if (!r)
    return {};
  switch (role) {
  case Qt::DisplayRole:
  case Qt::ToolTipRole:
    return r->m_fileName;
  case RecordRole:
    return QVariant::fromValue(r);
  case PreviewRole:
    // Asking for the preview is what involves the loader; when it later reports the key as ready,
    // previewReady makes the cell ask again. Without a loader the null image leaves the cell on
    // its placeholder.
    if (loader_)
      return loader_->preview(previewKey(*r), QUrl(r->m_previewURL));
    return QImage();
  case PreviewFailedRole:
    return loader_ && loader_->hasFailed(previewKey(*r));
  case SelectedRole:
    return selected_.contains(r->m_fid);
  case DownloadPercentRole:
    return downloads_.value(r->m_fid, -1);
  case TabRole:
    return tab_;
  default:
    return {};
  }
}
