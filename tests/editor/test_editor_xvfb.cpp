// The editor window on a real X display, in each of its modes: the toolbar
// is shown with glyph icons and every control lies inside the window. With
// KORVEL_SCREENSHOTS set to a folder, a screenshot of each mode is written
// there to be looked at.
#include "appcore/AppDelegate.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "editor/CanvasWindowController.h"
#include "ui/FontManager.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QImage sampleCapture(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(245, 245, 250));
  QPainter p(&image);
  p.setPen(QPen(QColor(60, 90, 160), 3));
  for (int x = 0; x < w; x += 80)
    p.drawLine(x, 0, x, h);
  p.setFont(QFont("DejaVu Sans", 28));
  p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, "Korvel capture");
  return image;
}

class EditorOnDisplay : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs an X display";
    FontManager::loadFonts();
  }
  void TearDown() override {
    AppDelegate *app = AppDelegate::getAppDelegate();
    // GoogleTest runs TearDown even when SetUp skipped the test, and then no canvas was opened.
    if (app->GetCanvas()) {
      app->GetCanvas()->setIsSaved(true);
      app->DismissCanvasWindowController();
    }
    // Runs pending deleteLater deletions now, so that they don't spill into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  CanvasWindowController *open(EditorMode mode, const QImage &image) {
    AppDelegate *app = AppDelegate::getAppDelegate();
    auto *e = new CanvasWindowController;
    app->setCanvas(e);
    app->isVideo = mode == EditorMode::Video;
    app->isGif = mode == EditorMode::Gif;
    e->setIsVideo(mode == EditorMode::Video);
    e->setIsGif(mode == EditorMode::Gif);
    // Captures only the AppDelegate, so a dismissal asked for by the editor takes the same path as
    // the teardown.
    e->onDismissRequested = [app] { app->DismissCanvasWindowController(); };
    if (!image.isNull()) {
      app->setSelectedImage(image);
      e->setImage(image);
    }
    e->window();
    // A null image has size 0x0, which video mode passes on; GIF mode passes a default QSizeF,
    // which is invalid (-1x-1).
    e->SetWindowSize(mode == EditorMode::Gif ? QSizeF() : QSizeF(image.size()));
    e->showWindow();
    // Keeps handling events while it waits, so the window can be mapped and laid out before it is
    // measured.
    QTest::qWait(400);
    return e;
  }

  void check(CanvasWindowController *e, const char *name) {
    QWidget *w = e->window();
    ASSERT_TRUE(w->isVisible());
    const QRect inside = w->rect();
    for (QToolButton *b : e->views().toolButtons()) {
      ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
      // A widget's own position is relative to its parent, so it is mapped to the window's
      // coordinates first.
      const QRect r(b->mapTo(w, QPoint(0, 0)), b->size());
      EXPECT_TRUE(inside.contains(r)) << b->objectName().toStdString() << " is clipped";
      EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
    }
    for (QWidget *c : {e->views().more.view, e->views().saveLocally.view}) {
      const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
      EXPECT_TRUE(inside.contains(r)) << c->objectName().toStdString() << " is clipped";
    }
    const QString dir = qEnvironmentVariable("KORVEL_SCREENSHOTS");
    if (!dir.isEmpty()) {
      QDir().mkpath(dir);
      const QSize screen = w->screen()->size();
      // Window id 0 grabs the whole screen, hence the screen's size in the file name, such as
      // editor-gif-1280x800.png.
      const QPixmap shot = w->screen()->grabWindow(0);
      shot.save(QStringLiteral("%1/editor-%2-%3x%4.png")
                    .arg(dir, name)
                    .arg(screen.width())
                    .arg(screen.height()));
    }
  }
};

TEST_F(EditorOnDisplay, ImageModeShowsItsToolbarAndCapture) {
  const QSize screen = QGuiApplication::primaryScreen()->size();
  CanvasWindowController *e =
      open(EditorMode::Image, sampleCapture(screen.width() * 3 / 5, screen.height() * 3 / 5));
  e->performToolAction("DrawRectangle:");
  check(e, "image");
}

TEST_F(EditorOnDisplay, ATallCaptureFitsTheScreen) {
  const QSize screen = QGuiApplication::primaryScreen()->availableSize();
  // One and a half times the available height: 1000 pixels give a capture 1500 tall, which can't
  // fit at full size.
  CanvasWindowController *e =
      open(EditorMode::Image, sampleCapture(screen.width() / 2, screen.height() * 3 / 2));
  // Includes the window manager's title bar and borders, which must fit too.
  const QRect frame = e->window()->frameGeometry();
  EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(frame))
      << "window " << frame.width() << "x" << frame.height();
  check(e, "tall");
}

TEST_F(EditorOnDisplay, VideoModeShowsItsWindow) {
  CanvasWindowController *e = open(EditorMode::Video, QImage());
  e->SetWindowSize(QSizeF(1280, 720));
  QTest::qWait(200);
  check(e, "video");
}

TEST_F(EditorOnDisplay, GifModeShowsItsWindow) {
  CanvasWindowController *e = open(EditorMode::Gif, QImage());
  check(e, "gif");
}

} // namespace
