// Real grabs on an X display: a window showing a test pattern is captured and
// compared pixel for pixel; a region is dragged with xdotool; another
// process reads the copied capture from the clipboard.
#include "app/capture/CaptureClipboard.h"
#include "app/regions/FixedRegionCaptureWindowController.h"
#include "appcore/AppDelegate.h"
#include "platform/grab/Compositor.h"
#include "platform/grab/RegionSelectionOverlay.h"
#include "platform/grab/ScreenGrabber.h"
#include "platform/grab/ServerSideStore.h"
#include "platform/grab/X11ScreenGrabber.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QBackingStore>
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

using testing_support::waitUntil;

namespace {

QImage pattern(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb((x * 13) & 255, (y * 7) & 255, ((x ^ y) * 3) & 255));
  return image;
}

// A borderless window that paints the pattern at a fixed place.
class PatternWindow : public QWidget {
public:
  PatternWindow(const QImage &image, const QPoint &at)
      : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                             Qt::WindowStaysOnTopHint),
        image_(image) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(QRect(at, image.size()));
    show();
  }
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.drawImage(0, 0, image_);
    painted = true;
  }
  bool painted = false;

private:
  QImage image_;
};

bool onX11() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

int run(const QString &program, const QStringList &args) {
  return QProcess::execute(program, args);
}

class XDisplay : public ::testing::Test {
protected:
  void SetUp() override {
    if (!onX11())
      GTEST_SKIP() << "needs an X display";
  }
  void showPattern(const QImage &image, const QPoint &at) {
    window = std::make_unique<PatternWindow>(image, at);
    ASSERT_TRUE(waitUntil([&] { return window->painted; }));
    QGuiApplication::sync();
    // Let the X server finish drawing before we read it back.
    waitUntil([] { return false; }, 200);
  }
  // Waits until the selection's frozen screen is on the display, so the
  // mouse meets it.
  static bool selectionShown() {
    return waitUntil([] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<platform::RegionSelectionScreen *>(w) && w->windowHandle() &&
            w->windowHandle()->isExposed())
          return true;
      return false;
    });
  }
  std::unique_ptr<PatternWindow> window;
  platform::X11ScreenGrabber grabber;
};

TEST_F(XDisplay, FullScreenGrabHoldsTheWindowPixelForPixel) {
  const QImage image = pattern(240, 160);
  showPattern(image, QPoint(100, 80));
  std::optional<QImage> grabbed;
  run("xdotool", {"mousemove", "5", "5"});
  grabber.grabScreenUnderPointer([&](const platform::GrabResult &r) { grabbed = r.image(); });
  ASSERT_TRUE(waitUntil([&] { return grabbed.has_value(); }));
  const QScreen *screen = QGuiApplication::primaryScreen();
  EXPECT_EQ(grabbed->deviceIndependentSize().toSize(), screen->geometry().size());
  EXPECT_EQ(grabbed->copy(100, 80, 240, 160).convertToFormat(QImage::Format_RGB32), image);
}

TEST_F(XDisplay, FixedRegionCentredOnTheScreenIsExactlyTheWindow) {
  const QImage image = pattern(320, 280);
  const QRect rect = platform::placeFixedRegion(image.size(), "Center",
                                                QGuiApplication::primaryScreen()->geometry());
  showPattern(image, rect.topLeft());
  std::optional<QImage> grabbed;
  grabber.grabRect(rect, [&](const platform::GrabResult &r) { grabbed = r.image(); });
  ASSERT_TRUE(waitUntil([&] { return grabbed.has_value(); }));
  EXPECT_EQ(grabbed->convertToFormat(QImage::Format_RGB32), image);
}

// Without a compositor (Xvfb has none) the fixed-region frame shows what
// lies under it through its dark veil, with its hint, and is dragged by the
// real pointer from anywhere inside.
TEST_F(XDisplay, FixedRegionFrameWithoutACompositorShowsTheScreenAndIsDraggedFromInside) {
  ASSERT_FALSE(platform::Compositor::isRunning());
  const QImage image = pattern(500, 400);
  showPattern(image, QPoint(0, 0));
  auto *frame = FixedRegionCaptureWindowController::openForRegion(
      {"400 x 300", "", 0, "400", "300", "Top Left"});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
  QGuiApplication::sync();
  waitUntil([] { return false; }, 300); // mapped and painted
  EXPECT_FALSE(frame->backdrop().isNull());
  EXPECT_TRUE(frame->infoLabel()->isVisible());
  QImage shown = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 400, 300).toImage();
  const QRect hint = frame->infoLabel()->geometry();
  QDir().mkpath(QStringLiteral(KORVEL_SCREENS_DIR));
  EXPECT_TRUE(
      shown.save(QStringLiteral(KORVEL_SCREENS_DIR "/fixed-region-frame-no-compositor.png")));
  int veiled = 0, checked = 0;
  QStringList off;
  for (int y = 10; y < 290; y += 17) // inside the orange border
    for (int x = 10; x < 390; x += 23) {
      if (hint.adjusted(-4, -4, 4, 4).contains(x, y) ||
          frame->lblWindowWidth()->parentWidget()->geometry().adjusted(-4, -4, 4, 4).contains(x, y))
        continue;
      const QRgb under = image.pixel(x, y), seen = shown.pixel(x, y);
      ++checked;
      const bool ok = std::abs(qRed(seen) - qRed(under) * 0.7) <= 3 &&
                      std::abs(qGreen(seen) - qGreen(under) * 0.7) <= 3;
      veiled += ok;
      if (!ok && off.size() < 6)
        off << QStringLiteral("(%1,%2) %3 under %4")
                   .arg(x)
                   .arg(y)
                   .arg(QColor(seen).name(), QColor(under).name());
    }
  EXPECT_GT(checked, 100);
  EXPECT_EQ(veiled, checked) << "the window under the frame shows through, darkened: "
                             << off.join("; ").toStdString();
  ASSERT_EQ(run("xdotool",
                {"mousemove", "200", "150", "mousedown", "1", "sleep", "0.1", "mousemove", "230",
                 "170", "sleep", "0.1", "mousemove", "260", "190", "sleep", "0.1", "mouseup", "1"}),
            0);
  EXPECT_TRUE(waitUntil([&] { return frame->pos() == QPoint(60, 40); }, 5000))
      << frame->pos().x() << "," << frame->pos().y();
  AppDelegate::getAppDelegate()->closeFixedRegionCaptureWindow();
}

TEST_F(XDisplay, DraggedRegionIsThatRegion) {
  const QImage image = pattern(300, 200);
  showPattern(image, QPoint(200, 150));
  std::optional<QImage> grabbed;
  grabber.selectRegion([&](const platform::GrabResult &r) { grabbed = r.image(); });
  ASSERT_TRUE(selectionShown());
  ASSERT_EQ(run("xdotool",
                {"mousemove", "230", "170", "mousedown", "1", "sleep", "0.1", "mousemove", "300",
                 "220", "sleep", "0.1", "mousemove", "330", "250", "sleep", "0.1", "mouseup", "1"}),
            0);
  ASSERT_TRUE(waitUntil([&] { return grabbed.has_value(); }));
  ASSERT_FALSE(grabbed->isNull());
  EXPECT_EQ(grabbed->size(), QSize(100, 80));
  EXPECT_EQ(grabbed->convertToFormat(QImage::Format_RGB32), image.copy(30, 20, 100, 80));
}

// Every byte, the unused one of RGB32 included: 0xff, as QImage expects.
bool sameBytes(const QImage &a, const QImage &b) {
  if (a.size() != b.size() || a.format() != b.format())
    return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
      return false;
  return true;
}

TEST_F(XDisplay, SharedMemoryAndQtGrabsAgreePixelForPixel) {
  ASSERT_TRUE(grabber.usesSharedMemory()) << "Xvfb offers MIT-SHM; the fast path must be taken";
  platform::X11ScreenGrabber qtOnly(platform::X11ScreenGrabber::Method::QtOnly);
  ASSERT_FALSE(qtOnly.usesSharedMemory());
  showPattern(pattern(300, 220), QPoint(37, 51));
  run("xdotool", {"mousemove", "5", "5"});

  struct Case {
    const char *name;
    QRect rect; // null: the whole screen under the pointer
  };
  const Case cases[] = {
      {"whole screen", QRect()},
      {"region over the window", QRect(50, 60, 200, 150)},
      {"odd-sized region at the screen's corner", QRect(0, 0, 17, 3)},
      {"region twice, the second from the kept segment", QRect(40, 52, 299, 219)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<QImage> fast, slow;
    if (c.rect.isNull()) {
      grabber.grabScreenUnderPointer([&](const platform::GrabResult &r) { fast = r.image(); });
      qtOnly.grabScreenUnderPointer([&](const platform::GrabResult &r) { slow = r.image(); });
    } else {
      grabber.grabRect(c.rect, [&](const platform::GrabResult &r) { fast = r.image(); });
      qtOnly.grabRect(c.rect, [&](const platform::GrabResult &r) { slow = r.image(); });
    }
    ASSERT_TRUE(fast && slow);
    ASSERT_FALSE(fast->isNull());
    EXPECT_EQ(fast->format(), QImage::Format_RGB32);
    EXPECT_EQ(fast->devicePixelRatio(), slow->devicePixelRatio());
    EXPECT_TRUE(sameBytes(*fast, slow->convertToFormat(QImage::Format_RGB32)));
  }
}

// A window's store readied while the window is not shown: the display
// server itself writes every row of the shared memory (there the screen's
// pixels land), so the window's first frame finds the server's side mapped.
TEST_F(XDisplay, HiddenWindowsStoreIsWrittenByTheServer) {
  const QImage image = pattern(240, 160);
  showPattern(image, QPoint(100, 80));
  QWidget frame(nullptr, Qt::Window);
  frame.winId();
  QBackingStore *store = frame.backingStore();
  ASSERT_NE(store, nullptr);
  const QSize size = QGuiApplication::primaryScreen()->size();
  ASSERT_TRUE(platform::resizeStoreWithServerPages(store, size));
  EXPECT_EQ(store->size(), size);
  const auto *pixels = dynamic_cast<const QImage *>(store->paintDevice());
  ASSERT_NE(pixels, nullptr);
  // The byte X leaves undefined aside.
  QImage shown = pixels->copy(QRect(QPoint(100, 80) * pixels->devicePixelRatio(), image.size()))
                     .convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < shown.height(); ++y) {
    auto *row = reinterpret_cast<quint32 *>(shown.scanLine(y));
    for (int x = 0; x < shown.width(); ++x)
      row[x] |= 0xff000000u;
  }
  EXPECT_EQ(shown, image);
  EXPECT_FALSE(frame.isVisible());
}

TEST_F(XDisplay, RectangleLeavingTheScreenFallsBackAndKeepsItsSize) {
  // Half of it lies beyond the screen's right edge: the shared-memory read
  // refuses it, the composed grab keeps the off-screen half black.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect rect(screen.right() - 49, 10, 100, 40);
  std::optional<QImage> grabbed;
  grabber.grabRect(rect, [&](const platform::GrabResult &r) { grabbed = r.image(); });
  ASSERT_TRUE(grabbed && !grabbed->isNull());
  EXPECT_EQ(grabbed->size(), QSize(100, 40));
  EXPECT_EQ(grabbed->pixel(99, 39), qRgb(0, 0, 0));
}

TEST_F(XDisplay, EscapeOrAPlainClickCancelsTheSelection) {
  std::optional<platform::GrabResult> grabbed;
  grabber.selectRegion([&](const platform::GrabResult &r) { grabbed = r; });
  ASSERT_TRUE(waitUntil([] { return QWidget::keyboardGrabber() != nullptr; }));
  ASSERT_EQ(run("xdotool", {"key", "Escape"}), 0);
  ASSERT_TRUE(waitUntil([&] { return grabbed.has_value(); }));
  EXPECT_TRUE(grabbed->isCancelled()); // a cancel, not a failure
  // The selection goes after its answer; until then a new one is refused.
  ASSERT_TRUE(waitUntil([&] { return !grabber.isBusy(); }));

  grabbed.reset();
  grabber.selectRegion([&](const platform::GrabResult &r) { grabbed = r; });
  ASSERT_TRUE(selectionShown()) << (grabbed ? grabbed->reason().toStdString() : "");
  ASSERT_EQ(run("xdotool", {"mousemove", "400", "400", "click", "1"}), 0);
  ASSERT_TRUE(waitUntil([&] { return grabbed.has_value(); }));
  EXPECT_TRUE(grabbed->isCancelled()); // a cancel, not a failure
  // Free again once the selection has gone (it goes after its answer).
  EXPECT_TRUE(waitUntil([&] { return !grabber.isBusy(); }));
}

TEST_F(XDisplay, AnotherProcessReadsTheCaptureAsPng) {
  const QImage image = pattern(128, 96);
  CaptureClipboard::copyImage(image);
  QProcess xclip;
  xclip.start("xclip", {"-o", "-selection", "clipboard", "-t", "image/png"});
  ASSERT_TRUE(xclip.waitForStarted());
  // Our event loop must run to answer the request.
  ASSERT_TRUE(waitUntil([&] { return xclip.state() == QProcess::NotRunning; }));
  EXPECT_EQ(xclip.exitCode(), 0) << xclip.readAllStandardError().toStdString();
  QImage png;
  ASSERT_TRUE(png.loadFromData(xclip.readAllStandardOutput(), "PNG"));
  EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), image);
}

} // namespace
