#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class GifMaker;
class QLabel;
class QListView;
class QPushButton;
class QSpinBox;

// The frame list's rows: the frames' thumbnails in output order. Rows are
// dragged under the private type "MyPrivateTableViewDataType" (the row
// number); a drop asks the maker to move the frame.
class GifFrameListModel : public QAbstractListModel {
  Q_OBJECT
public:
  static inline const QString kRowMimeType = QStringLiteral("MyPrivateTableViewDataType");

  explicit GifFrameListModel(GifMaker &maker, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  QStringList mimeTypes() const override { return {kRowMimeType}; }
  QMimeData *mimeData(const QModelIndexList &indexes) const override;
  bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                    const QModelIndex &parent) override;
  void reload();

private:
  GifMaker &maker_;
};

// Paints a row: the thumbnail on the background colour, the orange frame
// of the shown frame, and the properties button in the corner.
class GifFrameDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  static constexpr int kRowHeight = 135;
  static QRect propertiesButtonRect(const QRect &row);

  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

  QColor background;
  int shownRow = -1;

Q_SIGNALS:
  void propertiesClicked(int row, const QRect &rowRect);
};

// The per-frame properties popup: the duration in seconds, Done and Delete.
class FramePropertiesPopup : public QWidget {
  Q_OBJECT
public:
  explicit FramePropertiesPopup(QWidget *parent = nullptr);
  void openFor(int row, qint64 duration, const QPoint &globalAnchor);
  int row() const { return row_; }
  QSpinBox *durationField() const { return duration_; }

Q_SIGNALS:
  void done(int row, qint64 seconds);
  void deleteRequested(int row);

private:
  QSpinBox *duration_;
  int row_ = -1;
};

// The panel beside the canvas: the frame list, the "Add more images"
// button and the totals under it.
class GifFramesPanel : public QWidget {
  Q_OBJECT
public:
  explicit GifFramesPanel(GifMaker &maker, QWidget *parent = nullptr);

  QListView *list() const { return list_; }
  QLabel *totalsLabel() const { return totals_; }
  GifFrameListModel *model() const { return model_; }
  FramePropertiesPopup *propertiesPopup() const { return popup_; }
  void openProperties(int row);

private:
  void reload();

  GifMaker &maker_;
  GifFrameListModel *model_;
  GifFrameDelegate *delegate_;
  QListView *list_;
  QLabel *totals_;
  QPushButton *addMore_;
  FramePropertiesPopup *popup_;
};
