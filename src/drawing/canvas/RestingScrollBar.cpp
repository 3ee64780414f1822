#include "drawing/canvas/RestingScrollBar.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace {

// What decides the picture of a bar at rest.
struct Look {
  QSize size;
  qreal dpr = 0;
  int minimum = 0, maximum = 0, position = 0, pageStep = 0;
  QStyle::State state;
  Qt::LayoutDirection direction = Qt::LeftToRight;
  QPalette palette;
  const QStyle *style = nullptr;
  bool upsideDown = false;
  bool operator==(const Look &o) const {
    return size == o.size && dpr == o.dpr && minimum == o.minimum && maximum == o.maximum &&
           position == o.position && pageStep == o.pageStep && state == o.state &&
           direction == o.direction && palette == o.palette && style == o.style &&
           upsideDown == o.upsideDown;
  }
};

struct Picture {
  Look look;
  QImage image;
};

// The last two looks of each orientation: a new editor's bars are drawn
// once while its window is inactive and again once it is active.
struct Pictures {
  Picture recent[2];
  const QImage *find(const Look &look) const {
    for (const Picture &p : recent)
      if (!p.image.isNull() && p.look == look)
        return &p.image;
    return nullptr;
  }
  const QImage *add(const Look &look, QImage image) {
    recent[1] = std::move(recent[0]);
    recent[0] = {look, std::move(image)};
    return &recent[0].image;
  }
};

Pictures &picturesFor(Qt::Orientation orientation) {
  static Pictures horizontal, vertical;
  return orientation == Qt::Horizontal ? horizontal : vertical;
}

} // namespace

RestingScrollBar::RestingScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent) {}

bool RestingScrollBar::event(QEvent *event) {
  if (event->type() == QEvent::Enter || event->type() == QEvent::MouseButtonPress)
    touched_ = true;
  return QScrollBar::event(event);
}

void RestingScrollBar::paintEvent(QPaintEvent *event) {
  fromPicture_ = false;
  if (touched_ || underMouse() || isSliderDown() || size().isEmpty()) {
    QScrollBar::paintEvent(event);
    return;
  }
  // As the bar draws itself when nothing is hovered or pressed.
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  opt.subControls = QStyle::SC_All;
  opt.activeSubControls = QStyle::SC_None;
  // A palette whose inactive colours are its active ones draws the bar the
  // same in an active window as in an inactive one: a new editor's bars,
  // painted before its window is activated and again after, are drawn once.
  QStyle::State state = opt.state;
  if (opt.palette.isEqual(QPalette::Active, QPalette::Inactive))
    state &= ~QStyle::State_Active;
  const Look look{
      size(), devicePixelRatio(), opt.minimum, opt.maximum, opt.sliderPosition, opt.pageStep,
      state,  opt.direction,      palette(),   style(),     opt.upsideDown};
  Pictures &pictures = picturesFor(orientation());
  const QImage *picture = pictures.find(look);
  fromPicture_ = picture != nullptr;
  if (!picture)
    picture = pictures.add(look, drawInBands(opt));
  QPainter painter(this);
  painter.drawImage(0, 0, *picture);
}

QImage RestingScrollBar::drawInBands(const QStyleOptionSlider &opt) const {
  const qreal dpr = devicePixelRatio();
  QImage image(size() * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  // The raster engine hands a fill of more than about a hundred rows to
  // the global thread pool in pieces and waits for them; the style fills a
  // bar along a 4K canvas dozens of times, and the hand-offs cost several
  // times the pixels themselves (4-10 ms for a bar 2,000 rows high, under
  // 1 ms in bands). Each band is a view of the picture's own rows with the
  // whole bar drawn into it, shifted by whole device rows, so the pixels
  // are the ones one pass would give.
  for (int top = 0; top < image.height(); top += kBandRows) {
    const int rows = std::min(kBandRows, image.height() - top);
    QImage band(image.scanLine(top), image.width(), rows, image.bytesPerLine(), image.format());
    band.setDevicePixelRatio(dpr);
    QPainter p(&band);
    p.translate(0, -top / dpr);
    style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, this);
  }
  return image;
}
