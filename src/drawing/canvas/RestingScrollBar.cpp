#include "drawing/canvas/RestingScrollBar.h"

#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionSlider>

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
  QPixmap pixmap;
};

// The last two looks of each orientation: a new editor's bars are drawn
// once while its window is inactive and again once it is active.
struct Pictures {
  Picture recent[2];
  QPixmap *find(const Look &look) {
    for (Picture &p : recent)
      if (!p.pixmap.isNull() && p.look == look)
        return &p.pixmap;
    return nullptr;
  }
  QPixmap *add(const Look &look, const QPixmap &pixmap) {
    recent[1] = std::move(recent[0]);
    recent[0] = {look, pixmap};
    return &recent[0].pixmap;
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
  const QPixmap *picture = pictures.find(look);
  fromPicture_ = picture != nullptr;
  if (!picture) {
    QPixmap pixmap(size() * devicePixelRatio());
    pixmap.setDevicePixelRatio(devicePixelRatio());
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, this);
    p.end();
    picture = pictures.add(look, pixmap);
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, *picture);
}
