// The editor window's cost: from a 4K capture handed to the opener to the
// end of the window's first paint with its toolbar (first and warm, the
// warm ones loading into the frame the last editor left, as the capture
// road does), and a drawing pass: an arrow dragged out over the capture
// with the toolbar shown, timed per pointer move until its repaint is done.
// Options: --editors N (default 8), --moves N (default 60).
#include "appcore/AppDelegate.h"
#include "drawing/SKTToolPaletteController.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "editor/CanvasWindowController.h"
#include "ui/FontManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "BenchStats.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

QImage capture4k() {
  QImage image(3840, 2160, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      row[x] = qRgb((x / 7) % 256, (y / 5) % 256, (x + y) % 256);
  }
  return image;
}

// Waits until the toolbar and the canvas of window have been painted and
// the frame flushed (the zero timer runs after the whole repaint).
class PaintWatch : public QObject {
public:
  explicit PaintWatch(QWidget *window) : window_(window) { qApp->installEventFilter(this); }
  ~PaintWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      auto *w = static_cast<QWidget *>(watched);
      if (w->window() == window_) {
        toolbar_ |= w->objectName() == QLatin1String("iToolBar") ||
                    (w->parentWidget() && w->parentWidget()->objectName() == "toolsGroup");
        // The canvas with the capture, as bench/capture waits for it.
        const auto *canvas = qobject_cast<SKTGraphicView *>(w);
        canvas_ |= canvas && !canvas->image().isNull();
        if (toolbar_ && canvas_ && !scheduled_) {
          scheduled_ = true;
          QTimer::singleShot(0, qApp, [this] { done_ = true; });
        }
      }
    }
    return false;
  }
  bool wait(int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done_ && t.elapsed() < timeoutMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done_;
  }

private:
  QPointer<QWidget> window_;
  bool toolbar_ = false, canvas_ = false, scheduled_ = false, done_ = false;
};

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  int editors = 8, moves = 60;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--editors"))
      editors = std::max(2, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--moves"))
      moves = std::max(1, std::atoi(argv[i + 1]));
  }
  FontManager::loadFonts();
  const QImage image = capture4k();
  AppDelegate *hub = AppDelegate::getAppDelegate();
  std::unique_ptr<QWidget> spare;
  std::vector<double> openMs;
  double drawFirst = 0;
  std::vector<double> moveMs;
  for (int n = 0; n < editors; ++n) {
    QElapsedTimer clock;
    clock.start();
    auto *editor = new CanvasWindowController;
    editor->adoptWindowFrame(std::move(spare));
    editor->onFrameReleased = [&spare](std::unique_ptr<QWidget> frame) {
      spare = std::move(frame);
    };
    editor->onDismissRequested = [hub] { hub->DismissCanvasWindowController(); };
    hub->setCanvas(editor);
    hub->setSelectedImage(image);
    editor->setImage(image);
    const double made = clock.nsecsElapsed() / 1e6;
    QWidget *w = editor->window();
    const double loaded = clock.nsecsElapsed() / 1e6;
    editor->SetWindowSize(image.deviceIndependentSize());
    const double sized = clock.nsecsElapsed() / 1e6;
    PaintWatch watch(w);
    editor->showWindow();
    if (!watch.wait(10000)) {
      std::fprintf(stderr, "the editor window did not paint\n");
      return 1;
    }
    openMs.push_back(clock.nsecsElapsed() / 1e6);
    if (n == 0 || n == editors - 1)
      std::printf("editor %d: made %.1f, window loaded %.1f, sized %.1f, painted %.1f ms\n", n,
                  made, loaded, sized, openMs.back());

    if (n == editors - 1) {
      // The drawing pass: an arrow dragged diagonally, one repaint per move.
      SKTGraphicView *canvas = editor->graphicView();
      editor->performToolAction(QStringLiteral("DrawArrow:"));
      const double z = canvas->zoomFactor();
      auto send = [canvas](QEvent::Type type, QPointF p, Qt::MouseButton b, Qt::MouseButtons held) {
        QMouseEvent e(type, p, canvas->mapToGlobal(p), b, held, Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
      };
      const QPointF start(400, 300);
      send(QEvent::MouseButtonPress, start * z, Qt::LeftButton, Qt::LeftButton);
      for (int i = 1; i <= moves; ++i) {
        QElapsedTimer t;
        t.start();
        send(QEvent::MouseMove, (start + QPointF(i * 40, i * 25)) * z, Qt::NoButton,
             Qt::LeftButton);
        canvas->repaint();
        moveMs.push_back(t.nsecsElapsed() / 1e6);
      }
      send(QEvent::MouseButtonRelease, (start + QPointF(moves * 40, moves * 25)) * z,
           Qt::LeftButton, Qt::NoButton);
      QElapsedTimer t;
      t.start();
      canvas->repaint();
      drawFirst = t.nsecsElapsed() / 1e6;
    }
    editor->setIsSaved(true);
    hub->DismissCanvasWindowController();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::vector<double> warm(openMs.begin() + 1, openMs.end());
  std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
  std::printf("4K capture -> editor painted with toolbar, first: %.1f ms\n", openMs.front());
  std::printf("4K capture -> editor painted with toolbar, warm median: %.1f ms (max %.1f, n=%zu)\n",
              median(warm), *std::max_element(warm.begin(), warm.end()), warm.size());
  std::printf("drawing pass (arrow drag, toolbar shown), per move median: %.2f ms (max %.2f)\n",
              median(moveMs), *std::max_element(moveMs.begin(), moveMs.end()));
  std::printf("full repaint with the arrow: %.2f ms\n", drawFirst);
  return 0;
}
