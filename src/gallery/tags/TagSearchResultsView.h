#pragma once

#include <QStringList>
#include <QWidget>

class QListWidget;

// The suggestions under the tag editor: one row per tag with a tag icon;
// choosing a row reports its tag.
class TagSearchResultsView : public QWidget {
  Q_OBJECT
public:
  explicit TagSearchResultsView(QWidget *parent = nullptr);

  void setArrayTags(const QStringList &tags);
  QStringList arrayTags() const { return tags_; }
  QListWidget *tagsTableView() const { return table_; }
  void setTintColor(const QColor &color);

signals:
  void didSelectedTag(const QString &tag);

private:
  QListWidget *table_;
  QStringList tags_;
};
