#pragma once

#include <QFrame>

class QLabel;

// One cell of the watermark picker's grid: the watermark's image in a white
// cell with a border that is orange while the cell is chosen or hovered and
// black otherwise.
class WatermarkCollectionViewItem : public QFrame {
  Q_OBJECT
public:
  static constexpr const char *identifier = "WatermarkCollectionViewItem";
  static const QColor &orangeColor(); // the brand orange (232, 78, 19)

  explicit WatermarkCollectionViewItem(QWidget *parent = nullptr);

  QLabel *imgWatermark = nullptr;
  bool isCellSelected() const { return isCellSelected_; }
  void setIsCellSelected(bool selected);
  // The border shown now.
  QColor borderColor() const { return borderColor_; }
  void setWatermarkImage(const QImage &image);

Q_SIGNALS:
  void clicked();

protected:
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  void setBorder(const QColor &color);
  bool isCellSelected_ = false;
  QColor borderColor_;
};
