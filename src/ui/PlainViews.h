#pragma once

#include <QPushButton>
#include <QWidget>

// Views that paint themselves in one colour or shape.

// Paints the theme's recording-view background; repaints when the
// appearance changes.
class WhiteView : public QWidget {
  Q_OBJECT
public:
  explicit WhiteView(QWidget *parent = nullptr);
  ~WhiteView() override;
  QColor backgroundColour() const;

protected:
  void paintEvent(QPaintEvent *event) override;
};

// Filled with RGB (220, 81, 41).
class OrangeView : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent *event) override;
};

// A grey button shape: a rectangle with its top-right corner rounded by
// 10 points.
class GrayCornerButton : public QPushButton {
  Q_OBJECT
public:
  using QPushButton::QPushButton;
  static QPainterPath shape(const QRectF &bounds);

protected:
  void paintEvent(QPaintEvent *event) override;
};

// A flat orange strip as high as the window's title bar, at the top of the
// view, inside a rounded (radius 4) outline.
class MyTitleView : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;
  int titleBarHeight() const;

protected:
  void paintEvent(QPaintEvent *event) override;
};
