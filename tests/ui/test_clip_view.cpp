/*
 * Checks the geometry of a view that keeps its document centred: a test builds a view around a
 * document, moves or resizes one of them, then reads back the visible origin and the point looked
 * at, given as a fraction of the document. The backdrop is checked through grabbed pixels, and a
 * fixed-width scroller through its sizes and one painted pixel.
 */
#include "ui/IACenteringClipView.h"
#include "ui/OverlayScroller.h"

#include <gtest/gtest.h>

#include <QScrollBar>

namespace {
struct Fixture {
  IACenteringClipView view;
  QWidget *document = new QWidget;
  Fixture(QSize documentSize, QSize viewSize) {
    // Without a frame or scroll bars the visible area is exactly viewSize, which the expected
    // origins rely on.
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(viewSize);
    document->resize(documentSize);
    view.setDocumentView(document);
    view.show();
  }
};
} // namespace

TEST(IACenteringClipView, SmallerDocumentIsCentred) {
  Fixture f({400, 300}, {800, 600});
  // A smaller document gets a negative origin, (400 - 800) / 2 = -200 and (300 - 600) / 2 = -150,
  // and its widget sits at the negated origin.
  EXPECT_EQ(f.view.origin(), QPointF(-200, -150));
  EXPECT_EQ(f.document->pos(), QPoint(200, 150));
}

TEST(IACenteringClipView, ProposedOriginsAreClampedAndRounded) {
  const QSizeF d(2000, 1500), v(800, 600);
  QPointF looking;
  // The largest origin is document minus view: 2000 - 800 = 1200 and 1500 - 600 = 900.
  EXPECT_EQ(IACenteringClipView::constrain({5000, 5000}, d, v, &looking), QPointF(1200, 900));
  EXPECT_EQ(IACenteringClipView::constrain({-30, -1}, d, v, &looking), QPointF(0, 0));
  // From origin 0 the middle of the view lies at half its size, 400 of 2000 across and 300 of 1500
  // down.
  EXPECT_EQ(looking, QPointF(400.0 / 2000, 300.0 / 1500));
  EXPECT_EQ(IACenteringClipView::constrain({10.5, 20.4}, d, v, &looking), QPointF(11, 20));
  // One axis larger, the other smaller.
  EXPECT_EQ(IACenteringClipView::constrain({50, 50}, QSizeF(2000, 301), v, nullptr),
            QPointF(50, -150)); // (301 - 600) / 2 = -149.5 rounds away from zero
}

TEST(IACenteringClipView, KeepsTheMiddleWhenTheViewGrows) {
  Fixture f({2000, 1500}, {800, 600});
  f.view.scrollToPoint({600, 450}); // the document's middle in the middle
  EXPECT_EQ(f.view.lookingAt(), QPointF(0.5, 0.5));
  f.view.resize(1000, 700);
  // The middle stays at (1000, 750), so the origin becomes 1000 - 1000 / 2 = 500 and 750 - 700 / 2
  // = 400.
  EXPECT_EQ(f.view.origin(), QPointF(500, 400));
  EXPECT_EQ(f.view.lookingAt(), QPointF(0.5, 0.5));
  // Zooming the document keeps the same point too.
  f.document->resize(4000, 3000);
  // Half the new document less half the view: 2000 - 500 = 1500 and 1500 - 350 = 1150.
  EXPECT_EQ(f.view.origin(), QPointF(1500, 1150));
}

TEST(IACenteringClipView, EmptyDocumentDoesNotBreakTheView) {
  Fixture f({0, 0}, {800, 600});
  EXPECT_EQ(f.view.origin(), QPointF(-400, -300));
  EXPECT_EQ(f.view.lookingAt(), QPointF(0, 0)) << "no NaN from a zero-sized document";
  f.view.resize(500, 400);
  f.document->resize(1000, 800);
  EXPECT_TRUE(std::isfinite(f.view.lookingAt().x()));
  EXPECT_GE(f.view.origin().x(), 0);

  IACenteringClipView none; // no document at all
  none.setFrameShape(QFrame::NoFrame);
  none.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  none.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  none.resize(100, 100);
  none.show();
  none.centerDocument();
  EXPECT_EQ(none.origin(), QPointF(-50, -50));
}

TEST(IACenteringClipView, BackdropFollowsTheMovieMode) {
  bool movie = false;
  IACenteringClipView::setIsVideoProvider([&] { return movie; });
  EXPECT_EQ(IACenteringClipView::backdropColour(), QColor(209, 209, 209));
  Fixture f({100, 100}, {300, 300});
  EXPECT_EQ(QColor(f.view.grab().toImage().pixel(5, 5)), QColor(209, 209, 209));
  movie = true;
  EXPECT_EQ(QColor(f.view.grab().toImage().pixel(5, 5)), QColor(Qt::black));
  // The provider is static and holds a reference to the local movie, so it is cleared before that
  // variable goes out of scope.
  IACenteringClipView::setIsVideoProvider({});
}

TEST(OverlayScroller, SevenPointsWideForEverySize) {
  EXPECT_EQ(OverlayScroller::scrollerWidth(), 7);
  for (int size : {0, 1, 2})
    EXPECT_EQ(OverlayScroller::scrollerWidthForControlSize(size), 7);
  OverlayScroller scroller;
  scroller.setRange(0, 100);
  scroller.setPageStep(50);
  scroller.resize(7, 200);
  EXPECT_EQ(scroller.sizeHint().width(), 7);
  EXPECT_EQ(scroller.knobShapeRect().width(), 7);
  const QImage image = scroller.grab().toImage();
  EXPECT_EQ(QColor(image.pixel(3, 199)), QColor(Qt::white));
}
