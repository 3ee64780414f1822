/*
 * Checks the drawing model apart from the canvas: graphics created by class name, their bounds,
 * handles and hit tests, and the palette, grid and theme colours that go with them. A graphic is
 * made, given bounds or end points, and then asked for what it stored, since a setter may clamp,
 * redirect or refuse a value. Editor settings sit in the one AppDelegate object: graphics take
 * sizes from it, and steps also write their size and number back, so the order of assignments and
 * of table rows matters there.
 */
#include "DrawingTestSupport.h"

#include "drawing/DrawingTheme.h"
#include "drawing/SKTFreehand.h"
#include "drawing/SKTGrid.h"
#include "drawing/SKTPointsGraphic.h"
#include "drawing/SKTShapes.h"
#include "drawing/SKTTextGraphics.h"
#include "drawing/SKTToolPaletteController.h"
#include "platform/Appearance.h"
#include "platform/NotificationCenter.h"
#include "ui/ColorManager.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

using Graphics = DrawingTest;

TEST_F(Graphics, EveryClassIsCreatedWithTheInitialValues) {
  const QStringList names = SKTGraphic::graphicClassNames();
  ASSERT_EQ(names.size(), 15);
  for (const QString &name : names) {
    SCOPED_TRACE(name.toStdString());
    SKTGraphicPtr plain = SKTGraphic::create(name);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->className(), name);
    EXPECT_EQ(plain->bounds(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(plain->fillColor(), QColor(Qt::white));
    EXPECT_EQ(plain->strokeColor(), QColor(236, 43, 94));
    EXPECT_EQ(plain->strokeWidth(), 5);
    EXPECT_EQ(plain->eraserSize(), 3);
    EXPECT_EQ(plain->pixelateSize(), 10);
    EXPECT_EQ(plain->magnificationRatio(), 1);
    EXPECT_EQ(plain->getRotationDegree(), 0.1);
    EXPECT_EQ(plain->getMagnifyIndex(), -1);
    EXPECT_EQ(plain->getPixelateIndex(), -1);
    EXPECT_FALSE(plain->fontColor().isValid());

    // Empty style arguments are filled in with a transparent fill, red for stroke and font, and 22
    // point Arial; create() alone gives a white fill and leaves the font colour invalid.
    SKTGraphicPtr styled = SKTGraphic::createWithStyle(name, {}, {}, {}, std::nullopt);
    EXPECT_EQ(styled->fillColor(), QColor(Qt::transparent));
    EXPECT_EQ(styled->strokeColor(), QColor(255, 0, 0));
    EXPECT_EQ(styled->fontColor(), QColor(255, 0, 0));
    EXPECT_EQ(styled->textFont().family(), QStringLiteral("Arial"));
    EXPECT_EQ(styled->textFont().pointSize(), 22);
  }
  // An unknown class name gives a null pointer, so a caller has to test the result.
  EXPECT_FALSE(SKTGraphic::create(QStringLiteral("NSObject")));
}

TEST_F(Graphics, SharedEditorStateIsReadWhenSet) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  app->strokeWidth = 7;
  app->eraserSize = 4;
  app->pixelateSize = 12;
  app->magnifyRatio = 2;
  // Made after the assignments and given no setter call, so the four values can only come from the
  // shared object.
  auto g = make("SKTRectangle");
  EXPECT_EQ(g->strokeWidth(), 7);
  EXPECT_EQ(g->eraserSize(), 4);
  EXPECT_EQ(g->pixelateSize(), 12);
  EXPECT_EQ(g->magnificationRatio(), 2);
}

TEST_F(Graphics, BaseHandlePositions) {
  auto g = make("SKTRectangle");
  g->setBounds(QRectF(10, 20, 100, 50));
  // Handles count row by row: 1 to 3 along the top, 4 and 5 at the middle of the left and right
  // sides, 6 to 8 along the bottom. The middles are x = 10 + 100 / 2 = 60 and y = 20 + 50 / 2 =
  // 45.
  const QPointF expected[] = {{10, 20},  {60, 20}, {110, 20}, {10, 45},
                              {110, 45}, {10, 70}, {60, 70},  {110, 70}};
  for (int h = 1; h <= 8; ++h) {
    EXPECT_EQ(g->handlePoint(h), expected[h - 1]) << h;
    EXPECT_EQ(g->handleUnderPoint(expected[h - 1]), h) << h;
  }
  // Zero means no handle; the centre of the rectangle has none.
  EXPECT_EQ(g->handleUnderPoint(QPointF(60, 45)), 0);
}

TEST_F(Graphics, HandleSideFollowsStrokeWidth) {
  auto g = make("SKTRectangle");
  // The cases fit max(width, 9) + 2: 8 and 9 both give 11, and 12 gives 14, so thin strokes keep a
  // handle large enough to grab.
  for (auto [width, side] : {std::pair{8.0, 11.0}, {9.0, 11.0}, {12.0, 14.0}}) {
    g->setStrokeWidth(width);
    EXPECT_EQ(g->handleSide(), side) << width;
  }
}

TEST_F(Graphics, ResizeFlipsTheHandle) {
  struct Case {
    QRectF bounds;
    int handle;
    QPointF to;
    QRectF result;
    int handleAfter;
  };
  // Bounds stay normalised when a handle crosses the opposite side. In the third row the top left
  // corner goes to x = 200, past the right edge at 110, so the rectangle runs from 110 to 200 and
  // the corner held is now the top right, 3. Side handles use one coordinate only, and handle 0
  // changes nothing.
  const Case cases[] = {
      {{10, 10, 100, 50}, 8, {0, 0}, {0, 0, 10, 10}, 1},
      {{10, 10, 100, 50}, 8, {150, 80}, {10, 10, 140, 70}, 8},
      {{10, 10, 100, 50}, 1, {200, 10}, {110, 10, 90, 50}, 3},
      {{10, 10, 100, 50}, 2, {50, 100}, {10, 60, 100, 40}, 7},
      {{10, 10, 100, 50}, 5, {0, 0}, {0, 10, 10, 50}, 4},
      {{10, 10, 100, 50}, 0, {0, 0}, {10, 10, 100, 50}, 0},
  };
  for (const Case &c : cases) {
    auto g = make("SKTRectangle");
    g->setBounds(c.bounds);
    // The returned number is the handle now under the pointer; a drag that goes on must pass it to
    // the next call or it would move the wrong side.
    EXPECT_EQ(g->resizeByMovingHandle_toPoint(c.handle, c.to), c.handleAfter) << c.handle;
    expectRect(g->bounds(), c.result);
  }
}

TEST_F(Graphics, DrawingBoundsAndNaturalSize) {
  auto g = make("SKTRectangle");
  g->setBounds(QRectF(10, 10, 100, 50));
  g->setStrokeWidth(20);
  // Half the stroke, 10, is added on each side, and one more at the right and bottom: 100 + 20 + 1
  // = 121 and 50 + 20 + 1 = 71.
  expectRect(g->drawingBounds(), QRectF(0, 0, 121, 71));
  g->setDrawingStroke(false);
  // A margin of 6 remains without a stroke, so the area to repaint still exceeds the bounds: 100 +
  // 12 + 1 = 113.
  expectRect(g->drawingBounds(), QRectF(4, 4, 113, 63));

  g->setBounds(QRectF(5, 5, 100, 40));
  EXPECT_TRUE(g->canMakeNaturalSize());
  // The rectangle becomes a square of its shorter side, 40, with the origin kept. Once square, it
  // has nothing left to change and says so.
  g->makeNaturalSize();
  expectRect(g->bounds(), QRectF(5, 5, 40, 40));
  EXPECT_FALSE(g->canMakeNaturalSize());
  for (const char *name : {"SKTLine", "SKTArrow", "SKTArrowCaption", "SKTHandLine", "SKTEraser"})
    EXPECT_FALSE(make(name)->canMakeNaturalSize()) << name;
}

TEST_F(Graphics, HitTestsOfShapes) {
  struct Case {
    const char *className;
    QPointF point;
    bool hit;
  };
  // The right edge at x = 100 does not count as inside, although QRectF::contains would accept it.
  // The round shapes must reject points near a corner of their bounds.
  const Case cases[] = {
      {"SKTRectangle", {1, 1}, true},  {"SKTRectangle", {100, 50}, false},
      {"SKTCircle", {1, 1}, false},    {"SKTCircle", {50, 50}, true},
      {"SKTMagnifier", {2, 2}, false}, {"SKTMagnifier", {50, 50}, true},
      {"SKTPixelate", {1, 1}, true},   {"SKTHightlighter", {99, 99}, true},
  };
  for (const Case &c : cases) {
    auto g = make(c.className);
    g->setBounds(QRectF(0, 0, 100, 100));
    EXPECT_EQ(g->isContentsUnderPoint(c.point), c.hit) << c.className << " " << c.point.x();
  }
}

TEST_F(Graphics, LinesAreHitBySquareDistanceIncludingStraightOnes) {
  struct Case {
    const char *className;
    QPointF begin, end, point;
    bool hit;
  };
  // At x = 40 the sloping line is at y = 20, so 22 is a hit and 26 a miss. With a width of 4 a
  // point 3 away still hits and one 5 away does not. Straight lines have bounds without width or
  // height, and a vertical one has no slope, so they get their own rows.
  const Case cases[] = {
      {"SKTLine", {0, 0}, {100, 50}, {40, 22}, true},
      {"SKTLine", {0, 0}, {100, 50}, {40, 26}, false},
      {"SKTLine", {0, 10}, {100, 10}, {50, 12}, true}, // horizontal
      {"SKTLine", {0, 10}, {100, 10}, {50, 20}, false},
      {"SKTLine", {10, 0}, {10, 100}, {13, 50}, true}, // vertical
      {"SKTLine", {10, 0}, {10, 100}, {10, 110}, false},
      {"SKTArrow", {0, 0}, {100, 0}, {50, -3}, true},
      {"SKTArrowCaption", {100, 0}, {0, 0}, {50, 5}, false},
  };
  for (const Case &c : cases) {
    auto g = make<SKTPointsGraphic>(c.className);
    g->setStrokeWidth(4);
    g->setBeginPoint(c.begin);
    g->setEndPoint(c.end);
    EXPECT_EQ(g->isContentsUnderPoint(c.point), c.hit)
        << c.className << " at " << c.point.x() << "," << c.point.y();
  }
}

TEST_F(Graphics, TwoPointGeometryAndHandles) {
  auto line = make<SKTPointsGraphic>("SKTLine");
  line->setBeginPoint({50, 80});
  line->setEndPoint({10, 20});
  expectRect(line->bounds(), QRectF(10, 20, 40, 60));
  // The bounds hold no direction, so these two flags tell which corners are begin and end. Here
  // the line runs left and up, and begin is the bottom right corner.
  EXPECT_FALSE(line->pointsRight());
  EXPECT_FALSE(line->pointsDown());
  EXPECT_EQ(line->beginPoint(), QPointF(50, 80));
  EXPECT_EQ(line->endPoint(), QPointF(10, 20));
  EXPECT_EQ(line->handleUnderPoint({50, 80}), 1);
  EXPECT_EQ(line->handleUnderPoint({10, 20}), 2);
  // Dragging the begin handle past the end keeps handle 1 as the begin.
  EXPECT_EQ(line->resizeByMovingHandle_toPoint(1, {0, 0}), 1);
  // With the end still at (10, 20) the line now runs right and down. Only the flags turn over; the
  // handle number does not, unlike a rectangle's.
  EXPECT_EQ(line->beginPoint(), QPointF(0, 0));
  EXPECT_TRUE(line->pointsRight());
  // A move keeps the direction.
  line->setBounds(line->bounds().translated(5, 5));
  EXPECT_EQ(line->beginPoint(), QPointF(5, 5));
  // Colour goes to the stroke.
  line->setColor(Qt::blue);
  EXPECT_EQ(line->strokeColor(), QColor(Qt::blue));
  EXPECT_EQ(line->fillColor(), QColor(Qt::white));
  for (const char *name : {"SKTLine", "SKTArrow", "SKTArrowCaption", "SKTHandLine", "SKTEraser"})
    EXPECT_EQ(SKTGraphic::graphicClass(QString::fromLatin1(name))->creationSizingHandle, 2);
  // This is the handle a creating drag holds: the end point of a line, but the bottom right corner
  // of a rectangle.
  EXPECT_EQ(SKTGraphic::graphicClass(QStringLiteral("SKTRectangle"))->creationSizingHandle, 8);
}

TEST_F(Graphics, ArrowPolygonAndDrawingBounds) {
  const QPolygonF polygon = SKTArrowShape::arrowPolygon({0, 0}, {100, 0});
  ASSERT_EQ(polygon.size(), 6);
  // The outline starts at the tail as a single point, widens to 0.25 either side of the line at
  // the neck and 1 at the head, and has its tip at index 3.
  const QPointF expected[] = {{0, 0}, {96.75, 0.25}, {96, 1}, {100, 0}, {96, -1}, {96.75, -0.25}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(polygon[i].x(), expected[i].x(), 1e-9) << i;
    EXPECT_NEAR(polygon[i].y(), expected[i].y(), 1e-9) << i;
  }
  const QPolygonF diagonal = SKTArrowShape::arrowPolygon({10, 10}, {20, 20});
  EXPECT_EQ(diagonal.first(), QPointF(10, 10));
  EXPECT_EQ(diagonal[3], QPointF(20, 20));

  auto arrow = make<SKTPointsGraphic>("SKTArrow");
  arrow->setBeginPoint({0, 0});
  arrow->setEndPoint({100, 50});
  arrow->setStrokeWidth(4); // d = max(2, 3) + 7 = 10
  // With d = 10 the box grows by 10 on every side and by one more at the right and bottom: 100 +
  // 20 + 1 = 121.
  expectRect(arrow->drawingBounds(), QRectF(-10, -10, 121, 71));
  arrow->setStrokeWidth(30); // d = 15 + 7
  expectRect(arrow->drawingBounds(), QRectF(-22, -22, 145, 95));
  // An arrow is filled and does not let that be changed.
  EXPECT_FALSE(arrow->canSetDrawingFill());
  EXPECT_TRUE(arrow->isDrawingFill());
}

TEST_F(Graphics, DocumentedClamps) {
  auto magnifier = make("SKTMagnifier");
  // Only the width counts: 50 is raised to the minimum of 100, the height of 300 is dropped, and
  // the result is square. The next call meets the upper limit of 2000.
  magnifier->setBounds(QRectF(10, 20, 50, 300));
  expectRect(magnifier->bounds(), QRectF(10, 20, 100, 100));
  magnifier->setBounds(QRectF(10, 20, 5000, 1));
  expectRect(magnifier->bounds(), QRectF(10, 20, 2000, 2000));

  // The built-in watermark image is 400 x 100.
  auto watermark = make("SKTWatermark");
  watermark->setWatermarkUrl(QStringLiteral("default_watermark"));
  // A negative x is moved to 0 and the width raised to 150. The height follows the image, 150 / 4
  // = 37.5, but is also held to at least 150; at width 800 it is 800 / 4 = 200.
  watermark->setBounds(QRectF(-20, 30, 100, 500));
  expectRect(watermark->bounds(), QRectF(0, 30, 150, 150));
  watermark->setBounds(QRectF(0, 30, 800, 10));
  expectRect(watermark->bounds(), QRectF(0, 30, 800, 200));
  watermark->setBounds(QRectF(0, 0, 0, 0));
  expectRect(watermark->bounds(), QRectF(0, 0, 0, 0));
  auto noImage = make("SKTWatermark");
  // Without an image there are no proportions to keep, and neither size nor position is clamped.
  noImage->setBounds(QRectF(-5, -5, 10, 10));
  expectRect(noImage->bounds(), QRectF(-5, -5, 10, 10));

  auto caption = make("SKTCaptionText");
  caption->setBounds(QRectF(7, 8, 0, 0));
  expectRect(caption->bounds(), QRectF(7, 8, 100, 40));
  caption->setBounds(QRectF(7, 8, 30, 10));
  expectRect(caption->bounds(), QRectF(7, 8, 100, 40));
  // The minimum of 100 by 40 is not forced on the all-zero rectangle, which is what a newly
  // created graphic reports. A zero size at another origin, as above, does get it.
  caption->setBounds(QRectF(0, 0, 0, 0));
  expectRect(caption->bounds(), QRectF(0, 0, 0, 0));
}

TEST_F(Graphics, StepSizeFollowsTheSharedSize) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  struct Case {
    double width;
    double side;
  };
  app->stepRadius = 60;
  // The rows depend on their order, because each accepted size becomes the shared one. 600 is cut
  // to 400 and stored, so the following 10, being too small, takes 400. After 80 is stored, 51 is
  // still too small and becomes 80, while 52 is accepted.
  const Case cases[] = {{0.5, 60}, {30, 60}, {600, 400}, {10, 400}, {80, 80}, {51, 80}, {52, 52}};
  for (const Case &c : cases) {
    auto step = make("SKTStep");
    step->setBounds(QRectF(5, 5, c.width, c.width));
    expectRect(step->bounds(), QRectF(5, 5, c.side, c.side));
    EXPECT_EQ(app->stepRadius, c.side);
  }
}

TEST_F(Graphics, StepNumbering) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  struct Counter {
    qint32 before;
    QString shown;
  };
  // A new step shows the counter plus one; after 999 it starts again at 1, which keeps numbers to
  // three digits.
  for (const Counter &c : {Counter{0, "1"}, Counter{4, "5"}, Counter{999, "1"}}) {
    app->stepCounter = c.before;
    auto step = make<SKTStep>("SKTStep");
    step->setBounds(QRectF(0, 0, 50, 50));
    QWidget *view = step->newEditingViewWithSuperviewBounds(QRectF(0, 0, 500, 500));
    // Finalizing copies the number from the view into the graphic; the view itself stays with the
    // caller, who deletes it.
    step->finalizeEditingView(view);
    EXPECT_EQ(step->plainText(), c.shown);
    delete view;
  }

  struct Edit {
    QString typed;
    QString result;
    qint32 counterAfter;
  };
  app->stepCounter = 7;
  // The rows run in order on one counter. "1234" is cut to "123" without being stored, so the
  // counter keeps the 0 of the row before. Empty text is allowed while typing and leaves the
  // counter alone.
  const Edit edits[] = {
      {"12", "12", 12}, {"0", "0", 0},     {"1234", "123", 0}, {"12a", "12", 12},
      {"a1b", "1", 1},  {"1a2", "1a2", 1}, {"ab", "1", 1},     {"", "", 1},
  };
  for (const Edit &e : edits) {
    EXPECT_EQ(SKTStep::textAfterEdit(e.typed), e.result) << e.typed.toStdString();
    EXPECT_EQ(app->stepCounter, e.counterAfter) << e.typed.toStdString();
  }
  app->stepCounter = 3;
  // Once editing ends, empty text is no longer kept and the counter's number takes its place.
  EXPECT_EQ(SKTStep::textAtEndOfEditing(QString()), QStringLiteral("3"));
  // The font is 0.44 of the side: 100 gives 44 and 400 gives 176.
  EXPECT_EQ(SKTStep::numberFontSize(100), 44);
  EXPECT_EQ(SKTStep::numberFontSize(400), 176);
}

TEST_F(Graphics, FreehandStrokeHasItsPathFromInsertion) {
  AppDelegate::getAppDelegate()->strokeWidth = 5;
  AppDelegate::getAppDelegate()->eraserSize = 3;
  auto pen = make<SKTFreehandGraphic>("SKTHandLine");
  pen->setBounds(QRectF(100, 100, 0, 0)); // how the canvas places a new stroke
  // Placing the empty bounds already starts the path at (100, 100), so the line width is settled
  // before the first move.
  ASSERT_TRUE(pen->graphicPath());
  EXPECT_EQ(pen->graphicPath()->lineWidth, 15);
  pen->resizeByMovingHandle_toPoint(2, {90, 80});
  pen->resizeByMovingHandle_toPoint(2, {60, 70});
  // The points span x 60 to 100 and y 70 to 100. The line width of 15 is added on every side,
  // giving a width of 40 + 30 and a height of 30 + 30.
  expectRect(pen->bounds(), QRectF(60 - 15, 70 - 15, 40 + 30, 30 + 30));
  // This is the corner of the padded bounds, (115, 115), and not the first point of the stroke,
  // (100, 100).
  EXPECT_EQ(pen->beginPoint(), pen->bounds().bottomRight()); // dragged left and up
  EXPECT_EQ(pen->points().size(), 3);
  pen->setStrokeWidth(20);
  EXPECT_EQ(pen->graphicPath()->lineWidth, 15); // fixed when made

  auto eraser = make<SKTFreehandGraphic>("SKTEraser");
  eraser->setBounds(QRectF(10, 10, 0, 0));
  eraser->setEndPoint({20, 20});
  EXPECT_EQ(eraser->graphicPath()->lineWidth, 15);
  expectRect(eraser->bounds(), QRectF(-5, -5, 40, 40));
  EXPECT_FALSE(eraser->canSetDrawingFill());

  // Moving lists leaves strokes alone; a crop moves them with their paths.
  SKTGraphicList list{pen, make("SKTRectangle")};
  list[1]->setBounds(QRectF(0, 0, 10, 10));
  const QRectF penBounds = pen->bounds();
  SKTGraphic::translateGraphics_byX_y(list, 5, 5);
  // Only the rectangle moved. Anyone who shifts a mixed list this way must expect strokes to stay
  // behind.
  EXPECT_EQ(pen->bounds(), penBounds);
  EXPECT_EQ(list[1]->bounds(), QRectF(5, 5, 10, 10));
  SKTGraphic::translateGraphicsForCrop_byX_y(list, -5, -5);
  EXPECT_EQ(pen->bounds(), penBounds.translated(-5, -5));
  // The stored points have to shift along with the bounds, from 100 to 95, or the path would be
  // drawn away from its own frame.
  EXPECT_EQ(pen->points().first(), QPointF(95, 95));
}

TEST_F(Graphics, CropLeavesWatermarksInPlace) {
  auto watermark = make("SKTWatermark");
  watermark->setBounds(QRectF(10, 10, 20, 20));
  // The same call moves a stroke, so it is the watermark that opts out: it keeps its place in the
  // picture whatever is cropped.
  SKTGraphic::translateGraphicsForCrop_byX_y({watermark}, 5, 5);
  EXPECT_EQ(watermark->bounds(), QRectF(10, 10, 20, 20));
}

// What each class answers when the canvas asks what it is. A trait left on
// the wrong class changes hit testing, creation, editing or the effects.
TEST_F(Graphics, EveryClassAnswersWhatItIs) {
  // One bit for each question lets a single comparison cover all ten answers, so an unexpected
  // trait fails as surely as a missing one.
  enum : unsigned {
    Watermark = 1,
    Crop = 2,
    Magnifier = 4,
    Pixelate = 8,
    AlongPath = 16,
    Freehand = 32,
    TextLike = 64,
    Step = 128,
    RemovedEmpty = 256,
    Caption = 512,
  };
  const struct {
    const char *className;
    unsigned traits;
  } classes[] = {
      {"SKTRectangle", 0},
      {"SKTArrow", AlongPath},
      {"SKTLine", 0},
      {"SKTText", TextLike | RemovedEmpty},
      {"SKTCircle", 0},
      {"SKTCropView", Crop},
      {"SKTMagnifier", Magnifier},
      {"SKTEraser", Freehand},
      {"SKTStep", TextLike | Step | RemovedEmpty},
      {"SKTHightlighter", 0},
      {"SKTWatermark", Watermark},
      {"SKTPixelate", Pixelate},
      {"SKTArrowCaption", AlongPath | Caption},
      {"SKTCaptionText", TextLike},
      {"SKTHandLine", Freehand},
  };
  // A class added to the registry without a row here fails at this point instead of going
  // unchecked.
  ASSERT_EQ(std::size(classes), size_t(SKTGraphic::graphicClassNames().size()));
  for (const auto &c : classes) {
    const SKTGraphicPtr g = make(c.className);
    ASSERT_TRUE(g);
    const unsigned answered =
        (g->isWatermark() ? Watermark : 0) | (g->isCrop() ? Crop : 0) |
        (g->isMagnifier() ? Magnifier : 0) | (g->isPixelate() ? Pixelate : 0) |
        (g->isHitAlongPath() ? AlongPath : 0) | (g->isFreehand() ? Freehand : 0) |
        (g->isTextLike() ? TextLike : 0) | (g->isStep() ? Step : 0) |
        (g->isRemovedWhenLeftEmpty() ? RemovedEmpty : 0) | (g->startsCaption() ? Caption : 0);
    EXPECT_EQ(answered, c.traits) << c.className;
    EXPECT_EQ(g->isEffect(), bool(c.traits & (Magnifier | Pixelate))) << c.className;
  }
}

TEST_F(Graphics, ListBoundsUnionSkipsEmptyRectangles) {
  EXPECT_EQ(SKTGraphic::boundsOfGraphics({}), QRectF(0, 0, 0, 0));
  auto a = make("SKTRectangle"), b = make("SKTRectangle"), c = make("SKTRectangle");
  a->setBounds(QRectF(0, 0, 10, 10));
  b->setBounds(QRectF(20, 20, 10, 10));
  // Zero width makes this rectangle empty but not null, and QRectF::united skips only null ones.
  // Joined in, it would stretch the result to (100, 150).
  c->setBounds(QRectF(100, 100, 0, 50));
  EXPECT_EQ(SKTGraphic::boundsOfGraphics({a, b, c}), QRectF(0, 0, 30, 30));
}

TEST_F(Graphics, HighlighterIgnoresColours) {
  auto highlighter = make("SKTHightlighter");
  highlighter->setColor(Qt::blue);
  EXPECT_EQ(highlighter->fillColor(), QColor(Qt::white));
  QString error;
  // setColor drops the colour silently, while the scripting setter also reports why nothing
  // changed.
  highlighter->setScriptingFillColor(QColor(Qt::blue), &error);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(highlighter->fillColor(), QColor(Qt::white));
}

TEST_F(Graphics, ToolPaletteRows) {
  auto &palette = SKTToolPaletteController::sharedToolPaletteController();
  int posted = 0;
  QObject context;
  platform::NotificationCenter::defaultCenter().addObserver(
      &context, QStringLiteral("SKTSelectedToolDidChange"),
      [&](const platform::Notification &) { ++posted; });
  // Setting the tab directly changes the tool without a notice; the two select calls further down
  // post one each, which makes the count of 2.
  palette.SetSelectedTab(SKTToolRow::Pen);
  EXPECT_EQ(palette.currentGraphicClass(), QStringLiteral("SKTHandLine"));
  EXPECT_EQ(posted, 0);
  // The enum's values are the palette's row numbers, each naming its class.
  const struct {
    SKTToolRow row;
    int index;
    const char *className;
  } rows[] = {{SKTToolRow::Selection, 0, ""},
              {SKTToolRow::Rectangle, 1, "SKTRectangle"},
              {SKTToolRow::Arrow, 2, "SKTArrow"},
              {SKTToolRow::Line, 3, "SKTLine"},
              {SKTToolRow::Text, 4, "SKTText"},
              {SKTToolRow::Circle, 5, "SKTCircle"},
              {SKTToolRow::Crop, 6, "SKTCropView"},
              {SKTToolRow::Magnifier, 7, "SKTMagnifier"},
              {SKTToolRow::Eraser, 8, "SKTEraser"},
              {SKTToolRow::Step, 9, "SKTStep"},
              {SKTToolRow::Highlighter, 10, "SKTHightlighter"},
              {SKTToolRow::Watermark, 11, "SKTWatermark"},
              {SKTToolRow::Pixelate, 12, "SKTPixelate"},
              {SKTToolRow::ArrowCaption, 13, "SKTArrowCaption"},
              {SKTToolRow::CaptionText, 14, "SKTCaptionText"},
              {SKTToolRow::Pen, 15, "SKTHandLine"}};
  ASSERT_EQ(std::size(rows), size_t(SKTToolPaletteController::RowCount));
  for (const auto &r : rows) {
    EXPECT_EQ(toolRowIndex(r.row), r.index);
    EXPECT_EQ(toolRowFromIndex(r.index), r.row);
    EXPECT_EQ(SKTToolPaletteController::graphicClassNameForRow(r.row),
              QString::fromLatin1(r.className));
  }
  // Each tool's class is made by the class of that name, and the class
  // names are the tools' in row order.
  QStringList toolClasses;
  for (const auto &r : rows) {
    // The selection tool creates nothing and has an empty class name, so there is no class to look
    // up.
    if (!*r.className)
      continue;
    toolClasses << QString::fromLatin1(r.className);
    const SKTGraphicClass *info = SKTGraphic::graphicClass(QString::fromLatin1(r.className));
    ASSERT_NE(info, nullptr) << r.className;
    EXPECT_EQ(info->name.toStdString(), r.className);
    EXPECT_EQ(info->make()->className().toStdString(), r.className);
  }
  EXPECT_EQ(SKTGraphic::graphicClassNames().join(' ').toStdString(),
            toolClasses.join(' ').toStdString());
  // Valid rows are 0 to 15; an index on either side gives an empty result, not the nearest row.
  EXPECT_FALSE(toolRowFromIndex(16));
  EXPECT_FALSE(toolRowFromIndex(-1));
  palette.selectToolAction(SKTToolRow::Line);
  palette.selectArrowTool();
  EXPECT_EQ(posted, 2);
  EXPECT_EQ(palette.getSelectedIndex(), SKTToolRow::Arrow);
  // The palette is a shared instance, so the arrow tool would otherwise still be selected for
  // whatever test runs next.
  palette.SetSelectedTab(SKTToolRow::Selection);
}

TEST_F(Graphics, GridSnapsAndAligns) {
  SKTGrid grid;
  grid.setConstraining(true);
  // With a spacing of 9, 13 / 9 is about 1.44 and rounds to one step, while 4.5 is exactly half a
  // step and rounds up to 9. Below, 13.6 passes the half and goes to 18.
  EXPECT_EQ(grid.constrainedPoint({13, 4.5}), QPointF(9, 9));
  EXPECT_EQ(grid.constrainedPoint({13.6, 4.4}), QPointF(18, 0));
  // Both corners snap separately: 4 goes to 0 and 14 to 18, so the size can grow from 10 to 18.
  EXPECT_EQ(grid.alignedRect({4, 4, 10, 10}), QRectF(0, 0, 18, 18));
  // Zero spacing has no steps to divide by, so snapping is off and points come back unchanged even
  // though constraining is still set.
  grid.setSpacing(0);
  EXPECT_FALSE(grid.canAlign());
  EXPECT_EQ(grid.constrainedPoint({13, 4.5}), QPointF(13, 4.5));
  grid.setSpacing(9);
  // Changing the spacing brings the grid up for a while; a grid that is always shown has no such
  // temporary state.
  EXPECT_TRUE(grid.isShowingTemporarily());
  grid.setAlwaysShown(true);
  EXPECT_FALSE(grid.isShowingTemporarily());
}

TEST_F(Graphics, EraserAndHighlighterPaintInTheThemeColours) {
  // Without any start-up step the colours come from the theme tables and
  // follow the appearance at each drawing.
  auto &appearance = platform::Appearance::instance();
  auto highlighter = make("SKTHightlighter");
  highlighter->setBounds({0, 0, 4, 4});
  // Paints onto a transparent image and reads a pixel away from the border, so the result holds
  // the highlighter's colour alone. The painter is ended before the image is read.
  const auto painted = [&] {
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    highlighter->bezierPathForDrawing(&p);
    p.end();
    return QColor::fromRgba(img.pixel(1, 1));
  };
  struct Case {
    bool dark;
    QColor gray, highlight;
  };
  for (const Case &c : {Case{true, QColor(0x3A, 0x3A, 0x3A), QColor(0xFF, 0xE5, 0x00, 0x80)},
                        Case{false, QColor(0xD1, 0xD1, 0xD1), QColor(0xFF, 0xF2, 0x00, 0x80)}}) {
    SCOPED_TRACE(c.dark ? "dark" : "light");
    appearance.setOverride(c.dark);
    // Both routes to the grey must agree after each switch; a colour cached under the first
    // appearance would fail in the second pass.
    EXPECT_EQ(drawing::DrawingTheme::canvasBackgroundGray(),
              ColorManager::colorCanvasBackgroundColorGray());
    EXPECT_EQ(drawing::DrawingTheme::canvasBackgroundGray().rgba(), c.gray.rgba());
    EXPECT_EQ(drawing::DrawingTheme::highlighter().rgba(), c.highlight.rgba());
    const QColor px = painted();
    // Blending a half-transparent colour may round the alpha by one, hence the tolerance.
    EXPECT_NEAR(px.alpha(), 0x80, 1);
    EXPECT_EQ(px.red(), 0xFF);
  }
  // The appearance object is shared, so the forced mode is lifted here. The checks above use
  // EXPECT, which lets a failing run still reach this line.
  appearance.setOverride(std::nullopt);
}
