#include "drawing/SKTDocument.h"
#include "drawing/SKTTextGraphics.h"
#include "drawing/SKTToolPaletteController.h"
#include "drawing/canvas/RestingScrollBar.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "drawing/canvas/SKTZoomingScrollView.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSemaphore>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>

inline void PrintTo(const QRect &r, std::ostream *os) {
  *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
inline void PrintTo(const QSizeF &s, std::ostream *os) {
  *os << s.width() << 'x' << s.height();
}

namespace {

class CanvasZoom : public ::testing::Test {
protected:
  void SetUp() override {
    canvas = new SKTGraphicView;
    canvas->setToolRowSource([this] { return toolRow; });
    canvas->bindSelection(&selection);
    canvas->bindGraphics(&document);
    QImage bg(400, 300, QImage::Format_ARGB32_Premultiplied);
    bg.fill(Qt::white);
    canvas->setSelectedImage(bg);
    scroll.resize(600, 400);
    scroll.setDocumentView(canvas);
    scroll.show();
  }
  void mouse(QEvent::Type type, QPointF widgetPoint) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, widgetPoint, canvas->mapToGlobal(widgetPoint), button, buttons, {});
    QApplication::sendEvent(canvas, &e);
  }
  // A drag given in canvas points, sent at the zoomed widget positions.
  void dragCanvas(QPointF a, QPointF b) {
    const double z = canvas->zoomFactor();
    mouse(QEvent::MouseButtonPress, a * z);
    mouse(QEvent::MouseMove, (a + b) / 2 * z);
    mouse(QEvent::MouseMove, b * z);
    mouse(QEvent::MouseButtonRelease, b * z);
  }
  static QRect zoomed(const QRectF &r, double z) {
    return QRectF(r.topLeft() * z, r.size() * z).toAlignedRect();
  }
  // The editor shows at the zoom over its frame in points: the graphic's
  // origin and width, and the editor's own height.
  void expectEditorOver(const QRectF &bounds, double z) {
    const QWidget *editor = canvas->editingView();
    ASSERT_NE(editor, nullptr);
    const QRectF frame(bounds.topLeft(), QSizeF(bounds.width(), editor->height()));
    EXPECT_EQ(canvas->editingViewDisplayRect(), zoomed(frame, z)) << "zoom " << z;
  }

  SKTToolRow toolRow = SKTToolRow::Selection;
  SKTDocument document;
  GraphicsSelection selection;
  SKTZoomingScrollView scroll;
  SKTGraphicView *canvas = nullptr; // owned by the scroll view
};

TEST_F(CanvasZoom, FactorScalesTheCanvasAndTheClipBounds) {
  scroll.setFactor(0.5);
  EXPECT_EQ(canvas->size(), QSize(200, 150));
  const QSize viewport = scroll.viewport()->size();
  EXPECT_EQ(scroll.clipBoundsSize(), QSizeF(viewport) * 2);
  scroll.setFactor(2);
  EXPECT_EQ(canvas->size(), QSize(800, 600));
  EXPECT_EQ(scroll.clipBoundsSize(), QSizeF(viewport) / 2);
  scroll.setFactor(0); // refused
  EXPECT_EQ(scroll.factor(), 2);
  // A click lands where the canvas shows it: a rectangle drawn over
  // widget pixels (100..300, 80..200) covers points (50..150, 40..100).
  toolRow = SKTToolRow::Rectangle;
  dragCanvas({50, 40}, {150, 100});
  ASSERT_EQ(document.graphics().size(), 1);
  EXPECT_EQ(document.graphics()[0]->bounds(), QRectF(50, 40, 100, 60));
}

TEST_F(CanvasZoom, GroundShowsAroundTheCanvasAndBetweenTheScrollers) {
  const QColor ground(209, 209, 209);
  scroll.setGroundColor(ground);
  const auto drawn = [this](QPoint p) { return QColor(scroll.grab().toImage().pixel(p)); };
  // 400 x 300 at 100 % in a 600 x 400 view: ground right of and below it.
  EXPECT_EQ(drawn({550, 100}), ground);
  EXPECT_EQ(drawn({100, 380}), ground);
  EXPECT_EQ(drawn({100, 100}), QColor(Qt::white));
  // At 400 % both scrollers show; the corner between them is ground, the
  // scrollers keep the palette's colours.
  scroll.setFactor(4);
  QCoreApplication::processEvents();
  ASSERT_TRUE(scroll.horizontalScrollBar()->isVisible());
  ASSERT_TRUE(scroll.verticalScrollBar()->isVisible());
  EXPECT_EQ(drawn(scroll.rect().bottomRight() - QPoint(2, 2)), ground);
  for (QScrollBar *bar : {scroll.horizontalScrollBar(), scroll.verticalScrollBar()})
    EXPECT_EQ(bar->palette(), QApplication::palette(bar));
}

TEST_F(CanvasZoom, PopUpAndFactorFollowEachOther) {
  QComboBox *popUp = scroll.factorPopUpButton();
  ASSERT_NE(popUp, nullptr);
  EXPECT_TRUE(popUp->isHidden());
  ASSERT_EQ(popUp->count(), 11);
  EXPECT_EQ(popUp->itemText(0), "10%");
  EXPECT_DOUBLE_EQ(popUp->itemData(0).toDouble(), 0.10000000149011612);
  EXPECT_EQ(popUp->itemText(10), "1600%");
  EXPECT_EQ(popUp->currentText(), "100%");
  scroll.setFactor(4);
  EXPECT_EQ(popUp->currentText(), "400%");
  double reported = 0;
  QObject::connect(&scroll, &SKTZoomingScrollView::factorChanged,
                   [&reported](double f) { reported = f; });
  popUp->setCurrentIndex(1);
  Q_EMIT popUp->activated(1);
  EXPECT_EQ(scroll.factor(), 0.25);
  EXPECT_EQ(reported, 0.25);
  EXPECT_EQ(canvas->size(), QSize(100, 75));
  // Placed over the horizontal scroller, as high as it.
  EXPECT_EQ(popUp->height(), scroll.horizontalScrollBar()->height());
}

class InPlaceEditingAtZoom : public CanvasZoom, public ::testing::WithParamInterface<double> {};

TEST_P(InPlaceEditingAtZoom, EditorSitsOnTheTextAndLaysOutAsAtOneToOne) {
  const double z = GetParam();
  scroll.setFactor(z);
  toolRow = SKTToolRow::Text;
  dragCanvas({40, 30}, {240, 90});
  ASSERT_EQ(document.graphics().size(), 1);
  const auto text = std::dynamic_pointer_cast<SKTTextGraphic>(document.graphics()[0]);
  ASSERT_TRUE(text);
  auto *editor = qobject_cast<QTextEdit *>(canvas->editingView());
  ASSERT_NE(editor, nullptr);
  // Shown exactly over the graphic, zoomed.
  expectEditorOver(text->bounds(), z);
  // Laid out in points, as at zoom 1: the zoom does not change the
  // graphic's text width (and so its wrapping or height).
  EXPECT_EQ(editor->width(), int(text->bounds().width()));
  QTest::keyClicks(editor, "Hello zoom");
  QCoreApplication::processEvents();
  EXPECT_EQ(text->plainText(), "Hello zoom");
  expectEditorOver(text->bounds(), z);

  // Typed text shows inside the zoomed rectangle, drawn at the zoom.
  const QImage shot = canvas->grab().toImage();
  const QRect shown = canvas->editingViewDisplayRect();
  int inkInside = 0, inkOutside = 0, inkRows = 0;
  for (int y = 0; y < shot.height(); ++y) {
    bool rowHasInk = false;
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb px = shot.pixel(x, y);
      if (qRed(px) < 90 && qGreen(px) < 90 && qBlue(px) < 90) { // black text
        (shown.contains(x, y) ? inkInside : inkOutside) += 1;
        rowHasInk = true;
      }
    }
    inkRows += rowHasInk;
  }
  EXPECT_GT(inkInside, 0);
  EXPECT_EQ(inkOutside, 0);
  // Glyph height grows with the zoom (a 1:1 editor would stay small).
  const QFontMetricsF metrics(text->textFont());
  EXPECT_GT(inkRows, metrics.capHeight() * z * 0.8);

  // Moving the graphic while editing moves the editor with it.
  text->setBounds(text->bounds().translated(10, 20));
  QCoreApplication::processEvents();
  expectEditorOver(text->bounds(), z);
  canvas->stopEditing();
  EXPECT_EQ(canvas->editingView(), nullptr);
  EXPECT_TRUE(canvas->editingViewDisplayRect().isNull());
  EXPECT_EQ(text->plainText(), "Hello zoom");
}

INSTANTIATE_TEST_SUITE_P(Canvas, InPlaceEditingAtZoom, ::testing::Values(1.0, 2.0, 0.5, 1.5));

TEST_F(CanvasZoom, ZoomingWhileEditingKeepsTheEditorOnTheText) {
  toolRow = SKTToolRow::Text;
  dragCanvas({40, 30}, {240, 90});
  auto *editor = qobject_cast<QTextEdit *>(canvas->editingView());
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "abc");
  const QRectF bounds = document.graphics()[0]->bounds();
  for (double z : {2.0, 0.75, 1.0, 3.0}) {
    scroll.setFactor(z);
    QCoreApplication::processEvents();
    EXPECT_EQ(canvas->editingView(), editor) << z;
    expectEditorOver(bounds, z);
  }
  QTest::keyClicks(editor, "d");
  canvas->stopEditing();
  const auto text = std::dynamic_pointer_cast<SKTTextGraphic>(document.graphics()[0]);
  EXPECT_EQ(text->plainText(), "abcd");
}

} // namespace

// What lies under the canvas is painted only where the capture does not
// cover it: an opaque picture drawn 1:1 over the whole canvas hides it.
TEST_F(CanvasZoom, OnlyAnOpaquePictureAtOneToOneHidesWhatLiesUnderTheCanvas) {
  QImage opaque(400, 300, QImage::Format_RGB32);
  opaque.fill(Qt::red);
  QImage clear(400, 300, QImage::Format_ARGB32_Premultiplied);
  clear.fill(Qt::transparent);
  QImage retina = opaque;
  retina.setDevicePixelRatio(2);
  struct Row {
    const char *what;
    QImage image;
    double zoom;
    bool opaque;
  };
  for (const Row &r : {Row{"opaque capture", opaque, 1.0, true},
                       Row{"capture with transparency", clear, 1.0, false},
                       Row{"opaque capture zoomed", opaque, 2.0, false},
                       Row{"opaque capture at half", opaque, 0.5, false},
                       Row{"opaque capture at pixel ratio 2", retina, 1.0, true}}) {
    scroll.setFactor(r.zoom);
    canvas->setSelectedImage(r.image);
    EXPECT_EQ(canvas->testAttribute(Qt::WA_OpaquePaintEvent), r.opaque) << r.what;
    scroll.setFactor(1.0); // back at 1:1 the same picture decides again
    EXPECT_EQ(canvas->testAttribute(Qt::WA_OpaquePaintEvent), !r.image.hasAlphaChannel()) << r.what;
  }
  canvas->setVideoSize(QSizeF(800, 600)); // a movie's canvas: larger than its picture
  EXPECT_FALSE(canvas->testAttribute(Qt::WA_OpaquePaintEvent));
  canvas->setSelectedImage(opaque);
  canvas->clearImage();
  EXPECT_FALSE(canvas->testAttribute(Qt::WA_OpaquePaintEvent));

  // Opaque, the canvas still shows every pixel of the capture.
  QImage pattern(400, 300, QImage::Format_RGB32);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      pattern.setPixel(x, y, qRgb(x % 256, y % 256, 90));
  canvas->setSelectedImage(pattern);
  ASSERT_TRUE(canvas->testAttribute(Qt::WA_OpaquePaintEvent));
  EXPECT_EQ(canvas->grab().toImage().convertToFormat(QImage::Format_RGB32), pattern);
}

namespace {
// The largest difference of any channel of any pixel of two pictures of the
// same size (255 when the sizes differ).
int largestDifference(const QImage &a, const QImage &b) {
  if (a.size() != b.size())
    return 255;
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                       std::abs(qBlue(p) - qBlue(q))});
    }
  return most;
}

// Anti-aliased edges round differently when a kept picture is blended.
constexpr int kRounding = 6;
} // namespace

// The bars of a zoomed canvas at rest are drawn from the picture kept of the
// last bar of the same look: what the style draws, but for a few levels of
// rounding at the anti-aliased edges (the picture is blended once more).
TEST_F(CanvasZoom, RestingScrollBarsLookAsTheStyleDrawsThem) {
  scroll.setFactor(4.0); // 1600 x 1200 in a 600 x 400 view: both bars
  QCoreApplication::processEvents();
  auto *bar = qobject_cast<RestingScrollBar *>(scroll.horizontalScrollBar());
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->isVisible());
  ASSERT_NE(qobject_cast<RestingScrollBar *>(scroll.verticalScrollBar()), nullptr);

  // The same bar drawn by the style alone, in the same window.
  QScrollBar plain(Qt::Horizontal, &scroll);
  plain.setRange(bar->minimum(), bar->maximum());
  plain.setPageStep(bar->pageStep());
  plain.setGeometry(QRect(QPoint(0, 0), bar->size()));
  plain.show();
  const auto picture = [](QWidget *w) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  for (int value : {0, 300, 0}) {
    bar->setValue(value);
    plain.setValue(value);
    const QImage first = picture(bar);
    EXPECT_LE(largestDifference(first, picture(&plain)), kRounding) << value;
    EXPECT_EQ(picture(bar), first) << value;
    EXPECT_TRUE(bar->lastPaintFromPicture()) << value;
  }

  // Another bar of the same look, as the next editor's, needs no drawing.
  RestingScrollBar next(Qt::Horizontal, bar->parentWidget());
  next.setRange(bar->minimum(), bar->maximum());
  next.setPageStep(bar->pageStep());
  next.setGeometry(bar->geometry());
  next.show();
  bar->setValue(0);
  plain.setValue(0);
  picture(bar);
  EXPECT_LE(largestDifference(picture(&next), picture(&plain)), kRounding);
  EXPECT_TRUE(next.lastPaintFromPicture());
  // A bar elsewhere on its track is drawn by the style, not taken from a
  // kept picture of another position.
  next.setValue(150);
  plain.setValue(150);
  EXPECT_LE(largestDifference(picture(&next), picture(&plain)), kRounding);
  EXPECT_FALSE(next.lastPaintFromPicture());
  // Once the pointer has been over a bar, the style draws it (it may still
  // be fading the highlight out), even back at a kept look.
  next.setValue(0);
  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  QCoreApplication::sendEvent(&next, &enter);
  QCoreApplication::sendEvent(&next, &leave);
  picture(&next);
  EXPECT_FALSE(next.lastPaintFromPicture());
}

// The picture a resting bar keeps is exactly what the style draws for it,
// pixel for pixel: long bars (whose outlines the raster engine shares out
// among the global pool's threads when drawn on this one), light and dark,
// at scale 1 and 2, and with every thread of the pool busy (bars short
// enough across their length that no fill of the style waits for the pool).
TEST(RestingScrollBarPicture, IsWhatTheStyleDraws) {
  struct Bar : RestingScrollBar {
    using QScrollBar::initStyleOption;
    using RestingScrollBar::RestingScrollBar;
  };
  // Every thread of the global pool held by a task until the end of scope.
  struct PoolHeld {
    struct Gates {
      QSemaphore started, release, ended;
    };
    std::shared_ptr<Gates> gates = std::make_shared<Gates>();
    int held = 0;
    PoolHeld() {
      QThreadPool *pool = QThreadPool::globalInstance();
      for (int i = 0; i < pool->maxThreadCount(); ++i)
        held += pool->tryStart([g = gates] {
          g->started.release();
          g->release.acquire();
          g->ended.release();
        });
      gates->started.acquire(held);
    }
    ~PoolHeld() {
      gates->release.release(held);
      gates->ended.acquire(held);
    }
  };
  const struct {
    Qt::Orientation orientation;
    QSize size;
    int value;
    bool poolBusy;
  } bars[] = {{Qt::Horizontal, {2400, 14}, 0, false}, {Qt::Horizontal, {1700, 16}, 350, false},
              {Qt::Vertical, {14, 1300}, 0, false},   {Qt::Vertical, {15, 900}, 200, false},
              {Qt::Vertical, {14, 1300}, 0, true},    {Qt::Vertical, {15, 900}, 700, true},
              {Qt::Horizontal, {80, 14}, 400, true}};
  QWidget window;
  for (const auto &b : bars)
    for (bool dark : {false, true})
      for (qreal dpr : {1.0, 2.0}) {
        SCOPED_TRACE(::testing::Message()
                     << (b.orientation == Qt::Horizontal ? "horizontal " : "vertical ")
                     << b.size.width() << 'x' << b.size.height() << " at " << b.value
                     << (dark ? ", dark" : ", light") << ", scale " << dpr
                     << (b.poolBusy ? ", pool busy" : ""));
        Bar bar(b.orientation, &window);
        bar.setPalette(dark ? testing_support::darkPalette() : QApplication::palette());
        bar.setRange(0, 1000);
        bar.setPageStep(2500);
        bar.setValue(b.value);
        bar.resize(b.size);
        QStyleOptionSlider opt;
        bar.initStyleOption(&opt);
        opt.subControls = QStyle::SC_All;
        opt.activeSubControls = QStyle::SC_None;
        QImage expected(b.size * dpr, QImage::Format_ARGB32_Premultiplied);
        expected.setDevicePixelRatio(dpr);
        expected.fill(Qt::transparent);
        {
          QPainter p(&expected);
          bar.style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, &bar);
        }
        std::optional<PoolHeld> held;
        if (b.poolBusy)
          held.emplace();
        const QImage picture = bar.pictureAtRest(dpr);
        held.reset();
        EXPECT_EQ(picture.devicePixelRatio(), dpr);
        EXPECT_TRUE(picture == expected);
      }
}

// A new editor's bars are painted before its window is active and again
// once it is: when the palette's inactive colours are its active ones, the
// second paint takes the first one's picture, and it is what the style
// draws in the active window; with other inactive colours it is drawn again.
TEST_F(CanvasZoom, RestingScrollBarsOfAWindowBeingActivatedAreDrawnAgainOnlyForOtherColours) {
  QCoreApplication::processEvents(); // the window shown and activated
  auto *bar = qobject_cast<RestingScrollBar *>(scroll.verticalScrollBar());
  ASSERT_NE(bar, nullptr);
  QScrollBar plain(Qt::Vertical, &scroll);
  const auto picture = [](QWidget *w) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  const struct {
    double zoom;           // a look no bar has had yet
    QColor inactiveButton; // invalid: the same as the active one
    bool fromPicture;
  } cases[] = {{4.0, QColor(), true}, {5.0, QColor(200, 30, 30), false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.zoom);
    QPalette palette = QApplication::palette();
    if (c.inactiveButton.isValid())
      palette.setColor(QPalette::Inactive, QPalette::Button, c.inactiveButton);
    scroll.setPalette(palette);
    QApplication::setActiveWindow(nullptr);
    scroll.setFactor(c.zoom);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // nothing painted yet
    ASSERT_TRUE(bar->isVisible());
    ASSERT_FALSE(bar->isActiveWindow());
    picture(bar);
    EXPECT_FALSE(bar->lastPaintFromPicture());
    QApplication::setActiveWindow(&scroll);
    ASSERT_TRUE(bar->isActiveWindow());
    const QImage active = picture(bar);
    EXPECT_EQ(bar->lastPaintFromPicture(), c.fromPicture);
    plain.setRange(bar->minimum(), bar->maximum());
    plain.setPageStep(bar->pageStep());
    plain.setGeometry(QRect(QPoint(0, 0), bar->size()));
    plain.show();
    EXPECT_LE(largestDifference(active, picture(&plain)), kRounding);
  }
}
