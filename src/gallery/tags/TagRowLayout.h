#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;
class TagView;

// Wrapping rows of tag chips, from the top left of their container: the
// first row 5 pt from the top and the left edge, chips interitemSpacing
// apart, rows lineSpacing apart; a chip too wide for the container is cut
// to its width on a row of its own.
struct TagRowLayout {
  double lineSpacing = 5.0;
  double interitemSpacing = 6.0;
  int chipHeight = 24;

  struct Result {
    QList<QRect> frames;
    int contentHeight = 0; // 5 + rows of chipHeight + lineSpacing between
    QRect last;            // the last chip's frame (or an empty one at the start)
  };
  Result place(const QList<QSize> &chips, int width) const;
  // Whether something w wide still fits after `last` on its row, keeping
  // `reserve` free at the right.
  bool fitsAfter(const QRect &last, int w, int width, int reserve) const;
  // Places the chips in rows of that width.
  Result placeChips(const QList<TagView *> &chips, int width) const;

  // The scroll area of a chip view over its whole owner, with a white
  // container as its document.
  static QScrollArea *makeScrollArea(QWidget *owner, QWidget **container);
  // The width the rows get in an owner of that width (its scroller aside).
  static int rowWidth(const QWidget *owner, int minimum);
};
