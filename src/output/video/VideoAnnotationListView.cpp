/*
 * Shows annotation records as a scrolling column of cells and reports clicks by index. A reload
 * reads the record list through a pointer, matches the number of cells to it, then writes index,
 * delegate, time text and thumbnail into each cell, so a change to the records shows only after
 * the next reload.
 */
#include "output/video/VideoAnnotationListView.h"

#include "output/video/VideoAnnotationRules.h"

#include <QVBoxLayout>

namespace output::video {

VideoAnnotationListView::VideoAnnotationListView(QWidget *parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  content_ = new QWidget;
  layout_ = new QVBoxLayout(content_);
  layout_->setContentsMargins(8, 8, 8, 8);
  layout_->setSpacing(10);
  // This trailing stretch stays last and keeps a short list packed at the top.
  layout_->addStretch();
  setWidget(content_);
  setMinimumWidth(230);
}

VideoAnnotationCollectionViewItem *VideoAnnotationListView::itemAt(int index) const {
  return index >= 0 && index < cells_.size() ? cells_.at(index) : nullptr;
}

void VideoAnnotationListView::reloadData() {
  // With no records set the count is zero and the existing cells are deleted. Going from five
  // records to three deletes the last two cells and refills the first three.
  const int wanted = records_ ? int(records_->size()) : 0;
  // Cells are reused; every one gets its index, text and image again.
  while (cells_.size() > wanted)
    delete cells_.takeLast();
  // The insert position equals the current cell count, which is the slot just before the stretch:
  // the third cell goes in at 2 and pushes the stretch to 3. The click is connected once per cell
  // and passes on the index the cell reports, so reuse needs no reconnecting.
  while (cells_.size() < wanted) {
    auto *cell = new VideoAnnotationCollectionViewItem(content_);
    layout_->insertWidget(int(cells_.size()), cell, 0, Qt::AlignHCenter);
    connect(cell, &VideoAnnotationCollectionViewItem::clicked, this,
            [this](qint64 index) { Q_EMIT didSelectItem(int(index)); });
    cells_.append(cell);
  }
  for (int i = 0; i < wanted; ++i) {
    const VideoGraphicsModel &record = records_->at(i);
    VideoAnnotationCollectionViewItem *cell = cells_.at(i);
    cell->graphicIndex = i;
    cell->delegate = delegate_;
    cell->setTimerText(annotationTimeLabel(record));
    cell->setThumbnail(record.imageVideo);
  }
}

} // namespace output::video
