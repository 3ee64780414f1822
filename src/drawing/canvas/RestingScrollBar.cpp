#include "drawing/canvas/RestingScrollBar.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPicture>
#include <QSemaphore>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QThreadPool>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qpicture_p.h>
#include <qpa/qplatformintegration.h>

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

QStyleOptionSlider RestingScrollBar::restingOption() const {
  // As the bar draws itself when nothing is hovered or pressed.
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  opt.subControls = QStyle::SC_All;
  opt.activeSubControls = QStyle::SC_None;
  return opt;
}

QImage RestingScrollBar::pictureAtRest(qreal dpr) const {
  return drawPicture(restingOption(), dpr);
}

void RestingScrollBar::paintEvent(QPaintEvent *event) {
  fromPicture_ = false;
  if (touched_ || underMouse() || isSliderDown() || size().isEmpty()) {
    QScrollBar::paintEvent(event);
    return;
  }
  const QStyleOptionSlider opt = restingOption();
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
    picture = pictures.add(look, drawPicture(opt, devicePixelRatio()));
  QPainter painter(this);
  painter.drawImage(0, 0, *picture);
}

QImage RestingScrollBar::drawPicture(const QStyleOptionSlider &opt, qreal dpr) const {
  QImage image(size() * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  // The raster engine hands a fill of more than about a hundred spans to
  // the global thread pool in pieces and waits for them, unless it runs on
  // a thread of that pool. The style's outlines of a bar are translucent
  // one-pixel lines, filled as runs of up to 255 one-pixel spans: a bar
  // along a 4K canvas is some fifty hand-offs (4-7 ms, every time it is
  // drawn; the same bar drawn on a pool thread takes well under 1 ms). So
  // the style draws here, into a recording, and a thread of the pool plays
  // the recording into the picture while this one waits: one hand-off, and
  // the pixels one pass of the style would give.
  QPicture strokes;
  // Kept in memory as they are: a picture meant for a stream writes every
  // pixmap (the arrows) as PNG through the image-format plugins.
  strokes.data_ptr()->in_memory_only = true;
  {
    QPainter p(&strokes);
    style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, this);
  }
  // (The recording holds the arrows' pixmaps, which a platform without
  // pixmaps for other threads keeps to this one.)
  const bool pixmapsTravel = QGuiApplicationPrivate::platformIntegration()->hasCapability(
      QPlatformIntegration::ThreadedPixmaps);
  QSemaphore played;
  if (pixmapsTravel && QThreadPool::globalInstance()->tryStart([&image, &strokes, &played] {
        {
          QPainter p(&image);
          strokes.play(&p);
        }
        played.release();
      })) {
    played.acquire();
    return image;
  }
  // No thread of the pool is free (nothing to wait for): the recording is
  // played here in bands of rows, each a view of the picture's own rows
  // shifted by whole device rows, so that a bar's tall fills stay on this
  // thread (long lines across a band are still handed out in pieces).
  for (int top = 0; top < image.height(); top += kBandRows) {
    const int rows = std::min(kBandRows, image.height() - top);
    QImage band(image.scanLine(top), image.width(), rows, image.bytesPerLine(), image.format());
    band.setDevicePixelRatio(dpr);
    QPainter p(&band);
    p.translate(0, -top / dpr);
    strokes.play(&p);
  }
  return image;
}
