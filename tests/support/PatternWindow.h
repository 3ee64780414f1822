#pragma once

// A test pattern on the screen for recordings to capture: four flat
// quadrants (red, green, blue, white), easy to recognise after H.264.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QWidget>

namespace testing_support {

inline QImage quadrants(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(0, 0, w / 2, h / 2, QColor(220, 30, 30));
  p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(30, 200, 30));
  p.fillRect(0, h / 2, w / 2, h - h / 2, QColor(30, 30, 220));
  p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(240, 240, 240));
  return image;
}

// The pattern in a frameless window over everything at `geometry`.
class PatternWindow : public QWidget {
public:
  explicit PatternWindow(const QRect &geometry)
      : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
        image_(quadrants(geometry.width(), geometry.height())) {
    setGeometry(geometry);
    setAttribute(Qt::WA_OpaquePaintEvent);
    show();
  }
  // The quadrants turned half way round, so a live recording shows the change.
  void turn() {
    image_ = image_.mirrored(true, true);
    repaint();
  }
  void paintEvent(QPaintEvent *) override {
    QPainter(this).drawImage(0, 0, image_);
    painted = true;
  }
  bool painted = false;

private:
  QImage image_;
};

} // namespace testing_support
