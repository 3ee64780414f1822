#include "ui/PlainLooks.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace ui {

namespace {

// Fills its widget with a brush before the widget paints. The widget's
// palette is left as it is: its children go on drawing in the palette
// they have (as a sheet's background leaves them).
class BackgroundFill : public QObject {
public:
  BackgroundFill(QWidget *widget, const QBrush &brush) : QObject(widget), brush_(brush) {
    widget->installEventFilter(this);
  }

  bool setBrush(const QBrush &brush) {
    if (brush_ == brush)
      return false;
    brush_ = brush;
    return true;
  }

  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Paint && watched == parent()) {
      auto *widget = static_cast<QWidget *>(watched);
      QPainter painter(widget);
      painter.fillRect(widget->rect(), brush_);
    }
    return false;
  }

private:
  QBrush brush_;
};

} // namespace

void setPlainBackground(QWidget *w, const QBrush &brush) {
  for (QObject *child : w->children())
    if (auto *fill = dynamic_cast<BackgroundFill *>(child)) {
      if (fill->setBrush(brush))
        w->update();
      return;
    }
  new BackgroundFill(w, brush);
  w->update();
}

void setPlainText(QWidget *w, const QColor &color, int pixelSize) {
  QPalette p = w->palette();
  for (QPalette::ColorRole role :
       {QPalette::ButtonText, w->foregroundRole(), QPalette::WindowText, QPalette::Text})
    p.setColor(role, color);
  w->setPalette(p);
  if (pixelSize > 0 && w->font().pixelSize() != pixelSize) {
    QFont font = w->font();
    font.setPixelSize(pixelSize);
    w->setFont(font);
  }
}

} // namespace ui
