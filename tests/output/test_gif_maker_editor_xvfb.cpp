// The maker in the real editor's GIF mode, on the X display: the content
// installed as the launch installs it, opened with three images as the
// gallery opens it. KORVEL_SCREENSHOT_DIR, when set, receives a screenshot
// (taken from the X server) to look at.
#include "support/TestResponder.h"

#include "appcore/AppDelegate.h"
#include "editor/CanvasWindowController.h"
#include "output/maker/GifFramesPanel.h"
#include "output/maker/MakerHooks.h"
#include "output/maker/MakerToolbar.h"
#include "ui/FontManager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool waitUntil(const std::function<bool()> &done, int ms = 15000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

QImage picture(QColor color, const QString &text) {
  QImage image(960, 600, QImage::Format_RGB32);
  image.fill(color);
  QPainter p(&image);
  p.setPen(Qt::white);
  p.setFont(QFont("DejaVu Sans", 72, QFont::Bold));
  p.drawText(image.rect(), Qt::AlignCenter, text);
  return image;
}

} // namespace

TEST(GifMakerInEditor, OpensWithThreeImages) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X display";
  FontManager::loadFonts();
  platform::Presenters::TestResponder responder;
  OutputMakerHooks hooks;
  EditorMakerHooks::install(&hooks);

  AppDelegate *app = AppDelegate::getAppDelegate();
  auto *e = new CanvasWindowController;
  app->setCanvas(e);
  app->isGif = true;
  e->setIsGif(true);
  e->onDismissRequested = [app] { app->DismissCanvasWindowController(); };
  e->window();
  e->SetWindowSize(QSizeF());
  e->showWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(e->window()));
  ASSERT_NE(e->makerContent(), nullptr);

  e->setIsSaved(true); // opened empty: nothing to save yet
  e->setImagesToCreateGiforMovie({picture(QColor(200, 60, 40), "1"),
                                  picture(QColor(40, 140, 60), "2"),
                                  picture(QColor(40, 80, 180), "3")});
  auto *panel = e->window()->findChild<GifFramesPanel *>();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(waitUntil([&] { return panel->list()->model()->rowCount() == 3; }));
  EXPECT_FALSE(e->isSaved()) << "frames are work the close question must not lose";
  ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); }));
  EXPECT_EQ(panel->totalsLabel()->text(), "Total Frames: 3  |  Total Duration: 6 secs");
  auto *toolbar = e->window()->findChild<MakerToolbar *>();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_TRUE(toolbar->isVisible());
  EXPECT_TRUE(toolbar->sizeButton()->isEnabled());
  QTest::qWait(500);

  const QString dir = qEnvironmentVariable("KORVEL_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    QDir().mkpath(dir);
    e->window()->screen()->grabWindow(0).save(dir + "/gif-maker-in-editor.png");
  }
  // A GIF saved through the panel is saved work: the next capture does not
  // ask about it.
  QTemporaryDir out;
  responder.answerFilePanel({out.filePath("made.gif")}, "GIF Image (*.gif)");
  e->makerContent()->openSavePanelForGifOrMovie();
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(out.filePath("made.gif")); }, 20000));
  EXPECT_TRUE(waitUntil([&] { return e->isSaved(); }));
  EXPECT_TRUE(responder.alerts().isEmpty());

  e->setIsSaved(true);
  app->DismissCanvasWindowController();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EditorMakerHooks::install(nullptr);
}
