// The maker's views in a window laid out as the editor's GIF mode (frame
// list on the left, output controls on top, canvas in the middle), on a
// real X display: opened with three images, a row clicked with xdotool, and
// a screenshot kept for a person to look at ($KORVEL_SCREENSHOT_DIR, else
// the test's temporary folder).
#include "support/TestResponder.h"

#include "drawing/SKTDocument.h"
#include "drawing/canvas/GraphicsSelection.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "output/maker/DragDropFilesBox.h"
#include "output/maker/GifFramesPanel.h"
#include "output/maker/GifMakerContent.h"
#include "output/maker/MakerToolbar.h"
#include "output/maker/MoviePreviewPlayer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTest>

namespace {

// Drives the maker's views in a stand-alone window, from the empty state to frames, a click on a
// row and both previews. HostWindow builds the containers and the canvas, and GifMakerContent
// fills them and must be destroyed before them. Images, clicks and previews finish while the event
// loop runs, so the test polls here with a time limit instead of checking at once. Each step
// builds on the one before: the click needs three rows, and the previews need the frames.
bool waitUntil(const std::function<bool()> &done, int ms = 15000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Each picture has its own background colour, so one sampled pixel can tell which frame is
// showing. The number in the middle is for a person looking at the screenshot.
QImage picture(QColor color, const QString &text) {
  QImage image(800, 600, QImage::Format_RGB32);
  image.fill(color);
  QPainter p(&image);
  p.setPen(Qt::white);
  p.setFont(QFont("DejaVu Sans", 64, QFont::Bold));
  p.drawText(image.rect(), Qt::AlignCenter, text);
  return image;
}

// The GIF mode's window as the editor lays it out.
struct HostWindow {
  // Declared first, so it exists when the members below take its address as their parent, and it
  // is destroyed last, taking its child widgets with it.
  QWidget window;
  QWidget *toolbar = new QWidget(&window);
  QWidget *frames = new QWidget(&window);
  QWidget *centre = new QWidget(&window);
  QScrollArea *scroll = new QScrollArea(centre);
  QWidget *previewArea = new QWidget(centre);
  SKTDocument document;
  GraphicsSelection selection;
  // Made without a parent; the scroll area takes ownership in setWidget(), so it isn't deleted
  // here.
  SKTGraphicView *canvas = new SKTGraphicView;

  HostWindow() {
    window.setWindowTitle("Korvel");
    window.resize(1280, 820);
    auto *grid = new QGridLayout(&window);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    toolbar->setAutoFillBackground(true);
    toolbar->setStyleSheet("background: rgb(236, 236, 236);");
    toolbar->setFixedHeight(56);
    grid->addWidget(toolbar, 0, 0, 1, 2);
    grid->addWidget(frames, 1, 0);
    grid->addWidget(centre, 1, 1);
    // Extra width goes to the centre, and the frame list keeps the width its content asks for.
    grid->setColumnStretch(1, 1);
    canvas->bindGraphics(&document);
    canvas->bindSelection(&selection);
    scroll->setWidget(canvas);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setStyleSheet("background: black;");
    previewArea->setStyleSheet("background: rgb(40, 42, 48);");
    auto *stack = new QGridLayout(centre);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(scroll, 0, 0);
    // Both widgets share cell (0, 0), so the preview area lies over the canvas instead of next to
    // it.
    stack->addWidget(previewArea, 0, 0);
  }
  // The canvas is deleted with the window, after document and selection are already gone.
  // cleanUp() therefore runs here, while both still exist.
  ~HostWindow() { canvas->cleanUp(); }
  // The values are matched by position, and several are plain QWidget pointers, so the compiler
  // wouldn't notice two of them swapped.
  GifMakerContainers containers() { return {&window, frames, toolbar, previewArea, canvas}; }
};

QString screenshotDir() {
  const QString dir = qEnvironmentVariable("KORVEL_SCREENSHOT_DIR", QDir::tempPath());
  QDir().mkpath(dir);
  return dir;
}

} // namespace

TEST(GifMakerWindow, OpensWithThreeImagesAndSwitchesFramesOnClick) {
  platform::Presenters::TestResponder responder;
  // Declared before the content that works on its widgets, so it is destroyed after it.
  HostWindow host;
  GifMakerContent content(host.containers());
  host.window.show();
  // The visibility checks and the screen grab further down need a window that is really shown,
  // which show() alone doesn't guarantee yet.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));

  // The empty state first: the drop box and its button, no frame list.
  EXPECT_TRUE(content.dropBox()->isVisible());
  EXPECT_FALSE(host.frames->isVisible());
  EXPECT_FALSE(content.toolbar()->sizeButton()->isEnabled());
  host.window.grab().save(screenshotDir() + "/gif-maker-empty.png");

  content.setImagesToCreateGiforMovie({picture(QColor(200, 60, 40), "1"),
                                       picture(QColor(40, 140, 60), "2"),
                                       picture(QColor(40, 80, 180), "3")});
  ASSERT_TRUE(waitUntil([&] { return content.maker().frames().count() == 3; }));
  ASSERT_TRUE(waitUntil([&] { return host.frames->isVisible(); }));
  EXPECT_FALSE(content.dropBox()->isVisible());
  EXPECT_TRUE(content.toolbar()->sizeButton()->isEnabled());
  EXPECT_EQ(content.framesPanel()->totalsLabel()->text(),
            "Total Frames: 3  |  Total Duration: 6 secs");
  EXPECT_EQ(content.toolbar()->sizeButton()->text(), "Size (1024 x 768)");

  // Click the second row with the real pointer.
  QListView *list = content.framesPanel()->list();
  const QRect row = list->visualRect(list->model()->index(1, 0));
  // visualRect() is relative to the list's viewport, while xdotool moves the pointer in screen
  // coordinates.
  const QPoint global = list->viewport()->mapToGlobal(row.center() - QPoint(20, 0));
  if (!QStandardPaths::findExecutable("xdotool").isEmpty() &&
      QGuiApplication::platformName() == "xcb") {
    // execute() returns when xdotool has ended, but the click still has to come back through the X
    // server as an event, so the selection is waited for. The simulated click in the other branch
    // is delivered directly and needs no wait.
    QProcess::execute("xdotool", {"mousemove", QString::number(global.x()),
                                  QString::number(global.y()), "click", "1"});
    EXPECT_TRUE(waitUntil([&] { return content.maker().frames().selectedIndex() == 1; }));
  } else {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center() - QPoint(20, 0));
  }
  EXPECT_EQ(content.maker().shownFrame(), content.maker().frames().at(1));
  QTest::qWait(200);

  const QString path = screenshotDir() + "/gif-maker-three-frames.png";
  // Read from the screen, so the picture includes what the X server really shows. If that gives
  // nothing, or the platform isn't xcb, the window draws itself into an image instead.
  QImage shot = host.window.screen()->grabWindow(host.window.winId()).toImage();
  if (shot.isNull() || QGuiApplication::platformName() != "xcb")
    shot = host.window.grab().toImage();
  ASSERT_TRUE(shot.save(path));
  // The canvas shows the green frame.
  const QPoint centre = host.canvas->mapTo(&host.window, host.canvas->rect().center());
  // The second frame has a green value of 140, the other two have 60 and 80, so a limit of 100
  // tells them apart. The point lies away from the centre because the white digit there would pass
  // with any frame.
  EXPECT_GT(QColor(shot.pixel(centre + QPoint(-200, -150))).green(), 100);

  // The previews: the GIF animates in place, the movie plays on the media engine.
  MakerPreviewPanel *preview = content.previewPanel();
  QString previewPath;
  // Connected before the first preview is asked for, so that a result that comes quickly isn't
  // missed.
  QObject::connect(&content.maker(), &GifMaker::previewReady,
                   [&](GifMaker::Format, const QString &p) { previewPath = p; });
  preview->preview(GifMaker::Format::Gif);
  ASSERT_TRUE(waitUntil([&] { return !previewPath.isEmpty(); }));
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(preview->title()->text(), "GIF Preview");
  QTest::qWait(300);
  host.window.grab().save(screenshotDir() + "/gif-maker-preview-gif.png");
  // Without this the GIF's path would still be set, and the wait for the movie would end at once.
  previewPath.clear();
  preview->preview(GifMaker::Format::Movie);
  ASSERT_TRUE(waitUntil([&] { return !previewPath.isEmpty(); }));
  EXPECT_EQ(preview->title()->text(), "Video Preview");
  // Three frames shown prove that the movie is running; a single one could be a still first
  // picture.
  ASSERT_TRUE(waitUntil([&] { return preview->moviePlayer()->framesShown() >= 3; }));
  host.window.grab().save(screenshotDir() + "/gif-maker-preview-movie.png");
  preview->closePanel();
  // Closing must hide the whole area, since it lies over the canvas and would otherwise keep
  // covering it.
  EXPECT_FALSE(host.previewArea->isVisible());
}
