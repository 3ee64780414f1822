#pragma once

#include "sharing/Files.h"

#include <QFrame>
#include <QPointer>
#include <QSize>
#include <QStringList>

class QListWidget;
class TagViewer;

// A panel attached to a point of the gallery window (the right-click list
// or the tag popup): a rounded frame over the window's content, below and
// to the right of the point. One at a time.
class AttachedPanel : public QFrame {
  Q_OBJECT
public:
  explicit AttachedPanel(QWidget *window, QWidget *content, const QColor &background,
                         const QColor &border);
  // Places the panel with its top left at the point, kept inside the window.
  void attachTo(const QPoint &point);
  QWidget *content() const { return content_; }

private:
  QWidget *content_;
};

// The entries of a file's right-click list, in display order. Two of them
// end in a blank ("Get Link or Embed Code ", "Download ").
QStringList rightClickEntries(const Files &record, int selectionCount);

// The right-click list: one row per entry, 28 pt each, 200 pt wide and
// 28 x n + 40 pt high; choosing a row reports its text.
class RightClickMenuView : public QWidget {
  Q_OBJECT
public:
  explicit RightClickMenuView(const QStringList &entries, QWidget *parent = nullptr);
  QListWidget *table() const { return table_; }
  static QSize sizeFor(int entries) { return {200, 28 * entries + 40}; }
signals:
  void chosen(const QString &entry);

private:
  QListWidget *table_;
};

// The tag popup's content: a bar with a close button over a tag viewer.
class TagPopupView : public QWidget {
  Q_OBJECT
public:
  explicit TagPopupView(QWidget *parent = nullptr);
  // Sizes the popup for the record's tags and shows them.
  void showTagsOf(const Files &record);
  TagViewer *tagsView() const { return tagsView_; }
  // W x H for a tags text: W = max(150, widest tag) + 30 (180 without
  // tags); H = text height + 15 per tag + 50.
  static QSize sizeForTags(const QString &tags, const QFont &font);
signals:
  void closeRequested();

private:
  TagViewer *tagsView_;
};
