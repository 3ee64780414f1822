#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a new window appears. A top-level window shown for the first time
// without a place of its own (nothing moved it, it has no parent to sit
// on, and it is not a dialog, which Qt centres itself) opens centred on the
// screen that holds the pointer, so it appears where the user is looking
// rather than wherever the window manager drops it.
class WindowPlacement : public QObject {
public:
  // Watches every window of the application from now on. Once is enough;
  // later calls do nothing.
  static void install();

  // The top-left corner that centres `size` in `area`, kept inside it.
  static QPoint centredIn(const QRect &area, const QSize &size);

  // Whether `window` is one this places: a plain or tool window, no popup,
  // tooltip, splash or dialog, no parent, never moved, not yet placed.
  static bool wantsPlace(const QWidget *window);

  // Centres `window` on the available area of the pointer's screen.
  static void placeOnPointerScreen(QWidget *window);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  using QObject::QObject;
};
