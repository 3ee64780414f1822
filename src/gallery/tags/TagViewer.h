#pragma once

#include "gallery/tags/TagRowLayout.h"

#include <QFont>
#include <QList>
#include <QStringList>
#include <QWidget>

class QScrollArea;
class TagView;

// The read-only chip view of the gallery's tag popup: the tags in wrapping
// rows inside a scroll area, starting at the top of the content.
class TagViewer : public QWidget {
  Q_OBJECT
public:
  explicit TagViewer(QWidget *parent = nullptr);

  void setNeedDeleteButton(bool need) { needDeleteButton_ = need; }
  // Replaces the tags.
  void addTagsArray(const QStringList &tags);
  void addTag(const QString &text);
  void insertTag_atIndex(const QString &text, int index);
  void removeTagAtIndex(int index);
  void removeAllTags();
  QStringList tags() const { return tags_; }
  QList<TagView *> tagViews() const { return chips_; }
  QWidget *containerView() const { return container_; }
  QSize contentSize() const;
  QFont tagFont() const { return font_; }

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void relayout();

  QStringList tags_;
  QList<TagView *> chips_;
  QScrollArea *scroll_;
  QWidget *container_;
  QFont font_;
  TagRowLayout rows_;
  bool needDeleteButton_ = false;
};
