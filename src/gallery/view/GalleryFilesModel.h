#pragma once

#include "sharing/Files.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>

class PreviewLoader;

Q_DECLARE_METATYPE(FilesPtr)

// The gallery's sections and records as a two-level item model: the rows at
// the top are the days (display: the day text), their children the records
// of the day. Previews come from the preview loader; the cells ask for
// them while they paint, so only what is on screen is loaded.
class GalleryFilesModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum Role {
    RecordRole = Qt::UserRole + 1, // FilesPtr
    PreviewRole,                   // QImage, null until loaded
    PreviewFailedRole,             // bool
    SelectedRole,                  // bool: in the multi-selection
    DownloadPercentRole,           // int 0..100, -1 when no download runs
    TabRole,                       // the tab the cells show in
  };

  explicit GalleryFilesModel(QObject *parent = nullptr);

  void setSections(const FileSections &sections, qint64 tab);
  const FileSections &sections() const { return sections_; }
  qint64 tab() const { return tab_; }
  void setPreviewLoader(PreviewLoader *loader);

  // The file ids of the multi-selection (cells paint their highlight).
  void setSelectedIds(const QSet<qint64> &ids);
  void setDownloadPercent(qint64 id, int percent); // -1 clears
  int downloadPercent(qint64 id) const { return downloads_.value(id, -1); }

  FilesPtr record(const QModelIndex &index) const;
  FilesPtr record(int section, int item) const;
  QModelIndex indexOf(int section, int item) const;
  // Where the record with the id is shown; invalid when nowhere.
  QModelIndex indexOfId(qint64 id) const;
  int recordCount() const;
  // The key its preview is cached under: its preview address.
  static QString previewKey(const Files &record);

  QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
  QModelIndex parent(const QModelIndex &child) const override;
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
  void previewReady(const QString &key);
  void recordChanged(qint64 id);

  FileSections sections_;
  qint64 tab_ = 0;
  PreviewLoader *loader_ = nullptr;
  QSet<qint64> selected_;
  QHash<qint64, int> downloads_;
  QHash<QString, QList<QPair<int, int>>> byPreviewKey_;
  QHash<qint64, QPair<int, int>> byId_;
};
