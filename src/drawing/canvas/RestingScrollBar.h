#pragma once

#include <QImage>
#include <QScrollBar>
#include <QStyleOptionSlider>

// A scroll bar that keeps the picture of itself at rest (no pointer over
// it, no drag): the next scroll bar of the same size, range, position and
// look draws that picture instead of asking the style again. The style's
// scroll bar along a 4K canvas takes milliseconds to draw, and every editor
// of a capture of the same screen shows the same two bars when it opens.
// Two pictures per orientation are kept (a few hundred kilobytes at 4K).
// A bar the pointer has been over or pressed is drawn by the style from
// then on: the style may still be fading its highlight out once the
// pointer has left, and that is not a picture to keep.
class RestingScrollBar : public QScrollBar {
  Q_OBJECT
public:
  explicit RestingScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

  // Whether the last paint came from the kept picture (tests).
  bool lastPaintFromPicture() const { return fromPicture_; }

  // The bar at rest as the style draws it, at `dpr` device pixels per
  // pixel: the picture a paint keeps (drawn anew at every call).
  QImage pictureAtRest(qreal dpr) const;

protected:
  bool event(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  // Rows of a band the bar's picture is drawn in when no thread of the
  // global pool is free (see drawPicture).
  static constexpr int kBandRows = 32;
  QStyleOptionSlider restingOption() const;
  QImage drawPicture(const QStyleOptionSlider &opt, qreal dpr) const;

  bool fromPicture_ = false;
  bool touched_ = false;
};
