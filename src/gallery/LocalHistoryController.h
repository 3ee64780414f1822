#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

// The images of ~/Documents/dromly_History as a grid of 200 x 200 items,
// each with Open (into the editor) and Delete, and a Capture button that
// starts a region capture. Nothing in the program opens it today; the
// application object's LocalHistory operation would.
class LocalHistoryController : public QWidget {
  Q_OBJECT
public:
  struct Item {
    QString itemTitle;       // the file's name in the folder
    QImage itemImage;        // null for a file that is not an image
    QString actualImagePath; // folder + "/" + name
  };

  explicit LocalHistoryController(QWidget *parent = nullptr);

  static QString historyFolder();
  // The folder's entry names in the reverse of the listing order; an empty
  // list when the folder does not exist.
  static QStringList GetThumbnails(const QString &folder);

  void setUP();
  // Deletes the file of the first item with that title and drops the item
  // (also when the file was already gone).
  void deleteThubnail(const QString &itemTitle);
  void openItem(const QString &itemTitle);
  void Capture();

  const QList<Item> &items() const { return items_; }
  bool isEmptyViewShown() const;
  QListWidget *gridView() const { return grid_; }

private:
  void reloadGrid();
  QList<Item> items_;
  QListWidget *grid_;
  QWidget *iExceptionView;
  QPushButton *iCapture;
};
