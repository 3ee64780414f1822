#include "ui/FixedGround.h"

#include "ui/ColorManager.h"

#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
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
  return withReadableSelection(style ? style->standardPalette() : QPalette(Qt::lightGray));
}

const char *const kHeld = "korvelHeldGround";

// A combo box's drop-down list: a window of its own (a popup) whose parent
// is the combo box. Qt gives it the palette of a menu, that is the
// application's, not the combo box's.
bool isComboPopup(const QObject *o) {
  return o && o->isWidgetType() && static_cast<const QWidget *>(o)->isWindow() &&
         qobject_cast<const QComboBox *>(o->parent());
}

// The drop-down list takes the ground of its combo box, as it opens.
void takeComboGround(QWidget *popup) {
  QPalette held = popup->parentWidget()->palette();
  held.setResolveMask(~QPalette::ResolveMask(0));
  popup->setPalette(held);
  for (QWidget *inside : popup->findChildren<QWidget *>())
    inside->setPalette(held);
}

// Hands a held ground's palette down to every widget inside it.
//
// Qt stops palette inheritance at widgets under a style sheet: they take
// the application's palette (the dark one, in the dark appearance), not
// their window's. So a white window with a sheet would draw its words in
// the dark palette's light grey. The keeper watches every widget inside
// the held one and, just before the style polishes it, gives it its
// parent's palette under its own settings, as inheritance would.
class GroundKeeper : public QObject {
public:
  explicit GroundKeeper(QWidget *ground) : QObject(ground) { watch(ground); }

  void watch(QWidget *w) {
    w->installEventFilter(this);
    for (QObject *child : w->children())
      if (child->isWidgetType() && !child->property(kHeld).toBool())
        adopt(static_cast<QWidget *>(child));
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::ChildAdded) {
      QObject *child = static_cast<QChildEvent *>(event)->child();
      if (child->isWidgetType() && !child->property(kHeld).toBool())
        child->installEventFilter(this); // adopted at its polish, once built
    } else if (event->type() == QEvent::Polish && watched != parent() &&
               !watched->property(kHeld).toBool()) {
      adopt(static_cast<QWidget *>(watched)); // a ground held inside keeps its own
    } else if (event->type() == QEvent::Show && isComboPopup(watched)) {
      takeComboGround(static_cast<QWidget *>(watched));
    }
    return false;
  }

private:
  void adopt(QWidget *w) {
    if (isComboPopup(w)) {
      w->installEventFilter(this); // given its combo box's ground as it opens
      return;
    }
    QWidget *parentWidget = w->parentWidget();
    if (!parentWidget || w->isWindow() || w->property(kHeld).toBool() || isComboPopup(w->window()))
      return;
    const QPalette own = w->palette(); // its own settings are the resolved roles
    QPalette held =
        own.resolveMask() ? own.resolve(parentWidget->palette()) : parentWidget->palette();
    held.setResolveMask(~QPalette::ResolveMask(0));
    if (w->palette() != held || w->palette().resolveMask() != held.resolveMask())
      w->setPalette(held);
    watch(w);
  }
};

} // namespace

double contrastRatio(const QColor &a, const QColor &b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette withReadableSelection(QPalette palette) {
  constexpr double kReadable = 4.5;
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    QColor highlight = palette.color(group, QPalette::Highlight);
    const QColor words = palette.color(group, QPalette::HighlightedText);
    if (contrastRatio(highlight, words) >= kReadable)
      continue;
    const bool lightWords = luminance(words) > 0.18;
    for (int step = 0; step < 60 && contrastRatio(highlight, words) < kReadable; ++step)
      highlight = lightWords ? highlight.darker(104) : highlight.lighter(104);
    if (contrastRatio(highlight, words) < kReadable) // no shade of it will do
      highlight = lightWords ? QColor(Qt::black) : QColor(Qt::white);
    palette.setColor(group, QPalette::Highlight, highlight);
  }
  return palette;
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
  if (!w->property(kHeld).toBool()) {
    w->setProperty(kHeld, true);
    new GroundKeeper(w);
  }
}

void holdGround(QWidget *w, const QColor &ground) {
  holdGroundInk(w, ground);
  w->setAutoFillBackground(true);
}

} // namespace ui
