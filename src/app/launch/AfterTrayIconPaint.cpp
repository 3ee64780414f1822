/*
 * Watches for the tray icon widget's first paint and runs two queues around it: one just before
 * the paint, the other from a timer once the event loop turns again. The time limit ends in the
 * same release, so both queues also run when no paint comes. The two flags only go from false to
 * true.
 */
#include "app/launch/AfterTrayIconPaint.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {
// The widget Qt's XEmbed tray icon paints itself in.
constexpr const char *kTrayIconWidget = "QSystemTrayIconSys";
} // namespace

AfterTrayIconPaint::AfterTrayIconPaint(int boundMs, QObject *parent) : QObject(parent) {
  QCoreApplication::instance()->installEventFilter(this);
  // A bound of 0 still waits for the event loop, so the caller can add work after construction.
  QTimer::singleShot(boundMs, this, [this] { release(); });
}

bool AfterTrayIconPaint::iconPaintsHere() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), [](const QWidget *w) {
    return std::strcmp(w->metaObject()->className(), kTrayIconWidget) == 0;
  });
}

AfterTrayIconPaint::~AfterTrayIconPaint() {
  if (QCoreApplication *app = QCoreApplication::instance())
    app->removeEventFilter(this);
}

void AfterTrayIconPaint::then(std::function<void()> fn) {
  if (!released_) {
    waiting_.push_back(std::move(fn));
    return;
  }
  // Even after the release, the work goes through the loop and does not run inside the caller.
  QTimer::singleShot(0, this, std::move(fn));
}

void AfterTrayIconPaint::beforePaint(std::function<void()> fn) {
  if (painting_ || released_)
    fn();
  else
    beforePaint_.push_back(std::move(fn));
}

bool AfterTrayIconPaint::eventFilter(QObject *watched, QEvent *event) {
  // The paint itself runs after this returns, and its pixels go to the
  // display before the loop's next turn, where the work starts.
  if (!released_ && !painting_ && event->type() == QEvent::Paint &&
      std::strcmp(watched->metaObject()->className(), kTrayIconWidget) == 0) {
    runBeforePaint();
    QTimer::singleShot(0, this, [this] { release(); });
  }
  // The event is only observed; returning true would keep the icon from painting.
  return false;
}

void AfterTrayIconPaint::runBeforePaint() {
  painting_ = true;
  // The queue is emptied before its work runs, so the second call, from release(), repeats
  // nothing. Work added meanwhile runs at once because painting_ is already set.
  for (std::function<void()> &fn : std::exchange(beforePaint_, {}))
    fn();
}

void AfterTrayIconPaint::release() {
  // The paint's timer and the bound can both arrive here; the first one wins.
  if (released_)
    return;
  runBeforePaint();
  released_ = true;
  QCoreApplication::instance()->removeEventFilter(this);
  for (std::function<void()> &fn : std::exchange(waiting_, {}))
    fn();
}
