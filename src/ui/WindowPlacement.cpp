#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace {
// Set on a window once placed: a window shown again keeps where it was.
constexpr char kPlaced[] = "korvelWindowPlaced";
} // namespace

void WindowPlacement::install() {
  static WindowPlacement *placement = nullptr;
  if (placement || !qApp)
    return;
  placement = new WindowPlacement(qApp);
  qApp->installEventFilter(placement);
}

QPoint WindowPlacement::centredIn(const QRect &area, const QSize &size) {
  const int x = area.x() + std::max(0, (area.width() - size.width()) / 2);
  const int y = area.y() + std::max(0, (area.height() - size.height()) / 2);
  return {x, y};
}

bool WindowPlacement::wantsPlace(const QWidget *w) {
  if (!w || !w->isWindow() || w->parentWidget() || w->property(kPlaced).toBool() ||
      w->testAttribute(Qt::WA_Moved) || w->testAttribute(Qt::WA_DontShowOnScreen) ||
      qobject_cast<const QDialog *>(w))
    return false;
  const Qt::WindowType type = w->windowType();
  return type == Qt::Window || type == Qt::Tool;
}

void WindowPlacement::placeOnPointerScreen(QWidget *w) {
  QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  if (!screen)
    return;
  w->move(centredIn(screen->availableGeometry(), w->size()));
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event) {
  // The show event comes before the window is mapped, once its size is
  // known: moving it here is where it first appears.
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto *w = static_cast<QWidget *>(watched);
    if (wantsPlace(w))
      placeOnPointerScreen(w);
    if (w->isWindow())
      w->setProperty(kPlaced, true);
  }
  return QObject::eventFilter(watched, event);
}
