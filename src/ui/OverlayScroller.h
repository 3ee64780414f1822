#pragma once

#include <QScrollBar>

// A thin vertical scroll bar: 7 points wide, a white track and a light-grey
// rounded knob.
class OverlayScroller : public QScrollBar {
  Q_OBJECT
public:
  explicit OverlayScroller(QWidget *parent = nullptr);

  static int scrollerWidth() { return 7; }
  static int scrollerWidthForControlSize(int /*any size*/) { return 7; }

  QSize sizeHint() const override;
  QRect knobRect() const;
  QRectF knobShapeRect() const;

protected:
  void paintEvent(QPaintEvent *event) override;
};
