#pragma once

#include <QFrame>

class QPushButton;

// The maker's empty state: a box that takes dropped picture files and the
// "Add Images" button. A drag is refused on entry unless every file it
// carries is a picture; a drop posts "FileDragDropNotification" with
// {"paths": the files}, which the maker of this window adds.
class DragDropFilesBox : public QFrame {
  Q_OBJECT
public:
  static inline const QString kNotification = QStringLiteral("FileDragDropNotification");

  explicit DragDropFilesBox(QWidget *parent = nullptr);
  QPushButton *addButton() const { return add_; }

  // Whether a drag of these files may be dropped (all local pictures).
  static bool acceptsFiles(const QList<QUrl> &urls);

protected:
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  QPushButton *add_;
  bool hovering_ = false;
};
