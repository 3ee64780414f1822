/*
 * Shows a list of tags and emits didSelectedTag with the text of the row the user picks.
 * setArrayTags() replaces the whole list and keeps a copy for arrayTags(); the view does no
 * matching of its own, so its owner passes in the tags already filtered.
 */
#include "gallery/tags/TagSearchResultsView.h"

#include "ui/FixedGround.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QListWidget>
#include <QVBoxLayout>

TagSearchResultsView::TagSearchResultsView(QWidget *parent) : QWidget(parent) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  table_ = new QListWidget(this);
  table_->setFrameShape(QFrame::NoFrame);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setStyleSheet(QStringLiteral("QListWidget { background: white; color: rgb(38,38,38); "
                                       "border: 1px solid rgb(233,233,233); border-radius: 5px; }"
                                       "QListWidget::item { height: 24px; }"
                                       "QListWidget::item:hover { background: rgb(240,240,240); }"
                                       "QListWidget::item:selected { background: transparent; "
                                       "color: rgb(38,38,38); }"));
  layout->addWidget(table_);
  // text() returns a copy, so the tag stays valid even if a receiver refills the list and thereby
  // deletes the item.
  connect(table_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
    if (item)
      emit didSelectedTag(item->text());
  });
  connect(table_, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
    if (item)
      emit didSelectedTag(item->text());
  });
}

void TagSearchResultsView::setArrayTags(const QStringList &tags) {
  tags_ = tags;
  // Deletes the old items, so no item pointer may be kept across a refill.
  table_->clear();
  const QImage icon =
      FontManager::icon(FontName::imageTag(), QColor(Qt::lightGray), QSizeF(12, 12));
  for (const QString &t : tags) {
    // Passing table_ to the constructor appends the row and gives the list ownership of it.
    auto *item = new QListWidgetItem(t, table_);
    item->setToolTip(t);
    if (!icon.isNull())
      item->setIcon(QPixmap::fromImage(icon));
  }
}

void TagSearchResultsView::setTintColor(const QColor &color) {
  if (!color.isValid())
    return;
  ui::holdGround(this, color);
}
