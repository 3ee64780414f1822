#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;

namespace output::video {

class VideoAnnotationCollectionItemProtocol {
public:
  virtual ~VideoAnnotationCollectionItemProtocol() = default;
  virtual void deleteGraphic(qint64 index) = 0;
};

// One cell of the annotation list: the thumbnail, a dark strip with the
// time range and a delete button. The border is black at rest and orange
// while the pointer is over the cell (or while isCellSelected is set).
class VideoAnnotationCollectionViewItem : public QWidget {
  Q_OBJECT
public:
  static inline QString identifier = QStringLiteral("VideoAnnotationCollectionViewItem");

  explicit VideoAnnotationCollectionViewItem(QWidget *parent = nullptr);

  qint64 graphicIndex = 0;
  VideoAnnotationCollectionItemProtocol *delegate = nullptr;

  void setTimerText(const QString &text);
  QString timerText() const;
  void setThumbnail(const QImage &image);
  bool isCellSelected() const { return selected_; }
  void setIsCellSelected(bool selected);
  QColor borderColor() const { return border_; }

  QPushButton *btnDelete() const { return btnDelete_; }
  QLabel *imgView() const { return imgView_; }

  void btnDeleteDidClicked();
  void mouseEntered();
  void mouseExited();

Q_SIGNALS:
  void clicked(qint64 index);

protected:
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void setBorder(const QColor &color);

  QLabel *imgView_ = nullptr;
  QWidget *viewTimer_ = nullptr;
  QLabel *lblTimer_ = nullptr;
  QPushButton *btnDelete_ = nullptr;
  QColor border_ = Qt::black;
  bool selected_ = false;
};

} // namespace output::video
