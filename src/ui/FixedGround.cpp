#include "ui/FixedGround.h"

#include "ui/ColorManager.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

#include <cmath>

namespace ui {

namespace {

double channel(double c) {
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c) {
  const QColor rgb = c.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
         0.0722 * channel(rgb.blueF());
}

QPalette lightPalette() {
  // The style's own palette is its light one; without a style (no
  // application yet) Qt's default palette is light too.
  QStyle *style =
      qobject_cast<QApplication *>(QCoreApplication::instance()) ? QApplication::style() : nullptr;
  return style ? style->standardPalette() : QPalette(Qt::lightGray);
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette paletteForGround(const QColor &ground) {
  // Dark ground: the one whose light words stand out more than black ones.
  const bool dark = contrastRatio(ground, Qt::white) > contrastRatio(ground, Qt::black);
  QPalette p = dark ? ColorManager::darkPalette() : lightPalette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    p.setColor(group, QPalette::Window, ground);
  // Every role counts as set here, so the application's palette, whichever
  // appearance it follows, never fills one in.
  p.setResolveMask(~QPalette::ResolveMask(0));
  return p;
}

void holdGroundInk(QWidget *w, const QColor &ground) {
  w->setPalette(paletteForGround(ground));
}

void holdGround(QWidget *w, const QColor &ground) {
  holdGroundInk(w, ground);
  w->setAutoFillBackground(true);
}

} // namespace ui
