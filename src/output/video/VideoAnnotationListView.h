#pragma once

#include "output/video/VideoAnnotationCollectionViewItem.h"
#include "output/video/VideoGraphicsModel.h"

#include <QList>
#include <QScrollArea>

class QVBoxLayout;

namespace output::video {

// The annotation list beside the movie: one cell per record, in list
// order, rebuilt as a whole by reloadData() from the records it is given.
class VideoAnnotationListView : public QScrollArea {
  Q_OBJECT
public:
  explicit VideoAnnotationListView(QWidget *parent = nullptr);

  // The records to show (read at each reload; not owned).
  void setRecords(const QList<VideoGraphicsModel> *records) { records_ = records; }
  void setItemDelegate(VideoAnnotationCollectionItemProtocol *delegate) { delegate_ = delegate; }
  void reloadData();

  int numberOfItems() const { return int(cells_.size()); }
  VideoAnnotationCollectionViewItem *itemAt(int index) const;

Q_SIGNALS:
  // A cell was clicked (selection of item `index`).
  void didSelectItem(int index);

private:
  const QList<VideoGraphicsModel> *records_ = nullptr;
  VideoAnnotationCollectionItemProtocol *delegate_ = nullptr;
  QWidget *content_ = nullptr;
  QVBoxLayout *layout_ = nullptr;
  QList<VideoAnnotationCollectionViewItem *> cells_;
};

} // namespace output::video
