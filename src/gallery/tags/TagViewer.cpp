/*
 * Shows tags as chips in a scrollable box, without an input. tags_ and chips_ run in parallel by
 * index, and each insertion or removal changes both and then calls relayout(), which places the
 * chips and sizes the container.
 */
#include "gallery/tags/TagViewer.h"

#include "gallery/tags/TagView.h"
#include "ui/OverlayScroller.h"

#include <QScrollArea>

TagViewer::TagViewer(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TagViewer"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#TagViewer { border: 1px solid rgb(233,233,233); }"));
  scroll_ = TagRowLayout::makeScrollArea(this, &container_);
  font_ = font();
  font_.setPixelSize(12);
  relayout();
}

QSize TagViewer::contentSize() const {
  return container_->size();
}

void TagViewer::addTagsArray(const QStringList &tags) {
  // The new tags replace the old ones; duplicates in the list each get a chip.
  removeAllTags();
  for (const QString &t : tags)
    addTag(t);
}

void TagViewer::addTag(const QString &text) {
  insertTag_atIndex(text, int(tags_.size()));
}

void TagViewer::insertTag_atIndex(const QString &text, int index) {
  if (index < 0 || index > tags_.size())
    return;
  auto *chip = new TagView(container_);
  chip->setTextFont(font_);
  chip->setNeedDeleteButton(needDeleteButton_);
  chip->setupWithText(text);
  chip->show();
  tags_.insert(index, text);
  chips_.insert(index, chip);
  relayout();
}

void TagViewer::removeTagAtIndex(int index) {
  if (index < 0 || index >= tags_.size())
    return;
  tags_.removeAt(index);
  // Deleted at once, so this must not be called from a signal of the chip being removed.
  delete chips_.takeAt(index);
  relayout();
}

void TagViewer::removeAllTags() {
  tags_.clear();
  qDeleteAll(chips_);
  chips_.clear();
  relayout();
}

void TagViewer::resizeEvent(QResizeEvent *) {
  relayout();
}

void TagViewer::relayout() {
  scroll_->setGeometry(rect().adjusted(1, 1, -1, -1));
  const int width = TagRowLayout::rowWidth(this, 20);
  const TagRowLayout::Result placed = rows_.placeChips(chips_, width);
  container_->resize(width, std::max(placed.contentHeight, height() - 2));
  // A content height of 92 in a viewer 80 high exceeds the 78 inside the border, so the scroller
  // may show. rowWidth() leaves room for it in either case, so switching it does not rewrap the
  // chips.
  scroll_->setVerticalScrollBarPolicy(placed.contentHeight > height() - 2 ? Qt::ScrollBarAsNeeded
                                                                          : Qt::ScrollBarAlwaysOff);
}
