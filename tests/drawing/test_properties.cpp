/*
 * Checks how graphics become dictionaries and CBOR pasteboard bytes and come back, and which input
 * is refused on the way. Graphics with known values are encoded, decoded and compared through
 * their getters. The two ways in differ: a dictionary list handed over in the process loses its
 * wrongly typed entries and falls back to defaults, while the same mistake in pasteboard bytes
 * fails the whole decode with error 2. Small helpers build CBOR by hand, so that the tests can
 * send shapes and sizes the encoder does not write. The text forms of rectangles, points and
 * colours are checked last.
 */
#include "DrawingTestSupport.h"

#include "drawing/SKTFreehand.h"
#include "drawing/SKTGraphicProperties.h"
#include "drawing/SKTPointsGraphic.h"
#include "drawing/SKTTextGraphics.h"
#include "drawing/WatermarkManager.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QDir>
#include <QFloat16>
#include <QImage>
#include <QTextCursor>
#include <QUrl>

#include <cmath>

using Properties = DrawingTest;

namespace {

// A graphic of that class with every field away from its initial value.
SKTGraphicPtr fullyPopulated(const QString &className) {
  // All twelve channel values differ, so two swapped colours or two swapped channels show up in a
  // comparison.
  SKTGraphicPtr g =
      SKTGraphic::createWithStyle(className, QColor(1, 2, 3, 4), QColor(5, 6, 7, 8),
                                  QColor(9, 10, 11, 12), QFont(QStringLiteral("DejaVu Serif"), 31));
  g->setStrokeWidth(6.5);
  g->setMagnificationRatio(3.25);
  g->setEraserSize(4.5);
  g->setPixelateSize(17);
  g->setRotationDegree(33.5);
  g->setWatermarkUrl(QStringLiteral("default_watermark"));
  // Two-point graphics take their shape from points. The end point is set twice because a freehand
  // stroke adds each one to its list, giving (40, 30), (10, 70), (25, 90). The last one lies left
  // of the begin point, so a lost direction would show.
  if (auto *points = qobject_cast<SKTPointsGraphic *>(g.get())) {
    points->setBounds(QRectF(40, 30, 0, 0));
    points->setBeginPoint({40, 30});
    points->setEndPoint({10, 70});
    points->setEndPoint({25, 90});
  } else {
    g->setBounds(QRectF(12.5, 20, 150, 160));
  }
  // The characters <, > and & have a meaning in HTML, the form a contents entry takes, so this
  // text comes back unchanged only if they are escaped on the way out.
  if (auto *text = qobject_cast<SKTTextGraphic *>(g.get())) {
    QTextCursor cursor(text->contents());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("Hello "), bold);
    cursor.insertText(QStringLiteral("<world> & 12"));
  }
  return g;
}

// A refused decode comes back as an empty optional, which is not the same as an optional holding
// an empty list.
std::optional<SKTGraphicList> roundTrip(const SKTGraphicList &graphics) {
  return SKTGraphic::graphicsWithPasteboardData_error(
      SKTGraphic::pasteboardDataWithGraphics(graphics));
}

} // namespace

// Loops over the names the class itself reports, so a class added to that list is covered without
// a change here.
TEST_F(Properties, EveryClassKeepsEveryFieldThroughThePasteboard) {
  for (const QString &name : SKTGraphic::graphicClassNames()) {
    SCOPED_TRACE(name.toStdString());
    SKTGraphicPtr original = fullyPopulated(name);
    const auto pasted = roundTrip({original});
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->size(), 1);
    const SKTGraphicPtr copy = pasted->first();
    EXPECT_EQ(copy->className(), name);
    // Comparing the two dictionaries alone would miss a field that properties() leaves out on both
    // sides. The getters below are therefore also held against the literal values set in
    // fullyPopulated().
    EXPECT_EQ(copy->properties(), original->properties());
    expectRect(copy->bounds(), original->bounds());
    EXPECT_EQ(copy->fillColor(), original->fillColor());
    EXPECT_EQ(copy->strokeColor(), original->strokeColor());
    EXPECT_EQ(copy->fontColor(), QColor(9, 10, 11, 12));
    EXPECT_EQ(copy->textFont().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(copy->textFont().pointSize(), 31);
    EXPECT_EQ(copy->strokeWidth(), 6.5);
    EXPECT_EQ(copy->magnificationRatio(), 3.25);
    EXPECT_EQ(copy->eraserSize(), 4.5);
    EXPECT_EQ(copy->pixelateSize(), 17);
    EXPECT_EQ(copy->getRotationDegree(), 33.5);
    EXPECT_EQ(copy->getWatermarkUrl(), QStringLiteral("default_watermark"));
    EXPECT_EQ(copy->isDrawingFill(), original->isDrawingFill());
    EXPECT_EQ(copy->isDrawingStroke(), original->isDrawingStroke());
    if (auto *points = qobject_cast<SKTPointsGraphic *>(copy.get())) {
      auto *from = qobject_cast<SKTPointsGraphic *>(original.get());
      EXPECT_EQ(points->beginPoint(), from->beginPoint());
      EXPECT_EQ(points->endPoint(), from->endPoint());
    }
    if (auto *stroke = qobject_cast<SKTFreehandGraphic *>(copy.get())) {
      // The middle point is the one at risk: a stroke stored by its begin and end points alone
      // would come back as two points and still pass the two checks above.
      const QList<QPointF> expected{{40, 30}, {10, 70}, {25, 90}};
      EXPECT_EQ(stroke->points(), expected);
      // Stops here when the copy has no path, since the next line dereferences it.
      ASSERT_TRUE(stroke->graphicPath());
      EXPECT_EQ(stroke->graphicPath()->path, original->graphicPath()->path);
    }
    if (auto *text = qobject_cast<SKTTextGraphic *>(copy.get())) {
      EXPECT_EQ(text->plainText(), QStringLiteral("Hello <world> & 12"));
    }

    // The in-process copy keeps them too.
    const SKTGraphicPtr duplicate = original->copy();
    // copy() does not go through the pasteboard bytes, so a field can be lost here even when the
    // round trip above keeps it.
    EXPECT_EQ(duplicate->properties(), original->properties());
  }
}

// A bounds rectangle cannot say which corner a line starts from. This arrow runs from (80, 10) to
// (20, 60), so its begin point is the top right corner, and direction survives only if the points
// themselves are carried.
TEST_F(Properties, ListsKeepTheirOrderAndTwoPointDirection) {
  auto arrow = std::dynamic_pointer_cast<SKTPointsGraphic>(SKTGraphic::create("SKTArrow"));
  arrow->setBeginPoint({80, 10});
  arrow->setEndPoint({20, 60});
  auto rect = SKTGraphic::create(QStringLiteral("SKTRectangle"));
  const auto pasted = roundTrip({arrow, rect});
  ASSERT_TRUE(pasted);
  ASSERT_EQ(pasted->size(), 2);
  EXPECT_EQ(pasted->at(1)->className(), QStringLiteral("SKTRectangle"));
  auto *copy = qobject_cast<SKTPointsGraphic *>(pasted->at(0).get());
  EXPECT_EQ(copy->beginPoint(), QPointF(80, 10));
  // The end x of 20 is less than the begin x of 80, so it points left; the end y of 60 is greater
  // than 10, and y grows downwards.
  EXPECT_FALSE(copy->pointsRight());
  EXPECT_TRUE(copy->pointsDown());
  // No graphics is a valid list, not a failed decode.
  EXPECT_TRUE(roundTrip({})->isEmpty());
}

// The lenient way in. A wrong type costs that one entry and the graphic is still made; the
// pasteboard decoder refuses the same number for bounds and the same string for the fill flag.
TEST_F(Properties, DictionaryEntriesOfTheWrongTypeAreSkipped) {
  QVariantMap map{{"className", "SKTRectangle"},
                  {"bounds", 12},
                  {"drawingFill", "yes"},
                  {"strokeWidth", QStringLiteral("9")},
                  {"strokeColor", QStringLiteral("#00FF00FF")}};
  const SKTGraphicList graphics = SKTGraphic::graphicsWithProperties({map});
  ASSERT_EQ(graphics.size(), 1);
  EXPECT_EQ(graphics[0]->bounds(), QRectF(0, 0, 0, 0));
  EXPECT_FALSE(graphics[0]->isDrawingFill());
  // The string "9" is not converted to a number, so the width stays at its initial 5.
  EXPECT_EQ(graphics[0]->strokeWidth(), 5);
  // The colour is the one entry here with the right type. Its last two digits are the alpha, FF,
  // which equals the default alpha of QColor(0, 255, 0).
  EXPECT_EQ(graphics[0]->strokeColor(), QColor(0, 255, 0));

  const SKTGraphicList line = SKTGraphic::graphicsWithProperties({{{"className", "SKTLine"}}});
  ASSERT_EQ(line.size(), 1);
  // A two-point graphic given neither bounds nor points still gets a defined, empty rectangle.
  EXPECT_EQ(line[0]->bounds(), QRectF(0, 0, 0, 0));
}

// Contents are HTML and may name images by URL. Asking the document for that image must give a
// null variant, so that pasted text cannot pull a local file into the drawing.
TEST_F(Properties, TextContentsLoadNoResources) {
  QVariantMap map{{"className", "SKTText"},
                  {"bounds", "{{0, 0}, {100, 40}}"},
                  {"contents", "<p>hi<img src=\"file:///etc/passwd\"></p>"}};
  const SKTGraphicList graphics = SKTGraphic::graphicsWithProperties({map});
  ASSERT_EQ(graphics.size(), 1);
  auto *text = qobject_cast<SKTTextGraphic *>(graphics[0].get());
  EXPECT_TRUE(
      text->contents()
          ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/passwd")))
          .isNull());
}

namespace {

QByteArray cbor(const QCborValue &value) {
  return value.toCbor();
}

// The smallest entry the cases need: a known class and finite bounds. Each case starts from it and
// spoils one thing.
QCborMap rectangleEntry() {
  QCborMap map;
  map.insert(QStringLiteral("className"), QStringLiteral("SKTRectangle"));
  map.insert(QStringLiteral("bounds"), QStringLiteral("{{1, 2}, {3, 4}}"));
  return map;
}

// The map is taken by value, so the caller's entry is unchanged, and insert() overwrites a key
// that is already there.
QCborMap with(QCborMap map, const QString &key, const QCborValue &value) {
  map.insert(key, value);
  return map;
}

QByteArray listOf(const QCborMap &map) {
  return cbor(QCborArray{map});
}

} // namespace

TEST_F(Properties, HostilePasteboardDataIsRejectedWithError2) {
  const QByteArray valid = listOf(rectangleEntry());
  // The baseline has to decode first. Otherwise the cases built from it could be refused for a
  // reason other than the one they name.
  ASSERT_TRUE(SKTGraphic::graphicsWithPasteboardData_error(valid));

  QCborArray tooMany;
  for (int i = 0; i < SKTGraphicProperties::MaxGraphics + 1; ++i)
    tooMany.append(rectangleEntry());
  QCborArray manyPoints;
  // Two numbers make a point, so this is exactly one point over the limit. The count stays even,
  // which keeps the rule against odd counts from being what refuses it.
  for (int i = 0; i < 2 * SKTGraphicProperties::MaxFreehandPoints + 2; ++i)
    manyPoints.append(1.0);
  QCborValue deep = QCborArray{};
  // Five thousand arrays, one inside the other: the decode has to return an error instead of
  // running out of stack.
  for (int i = 0; i < 5000; ++i)
    deep = QCborArray{deep};
  const QString outside = QUrl::fromLocalFile(QStringLiteral("/etc/passwd")).toString();
  // This path begins with the store's own folder, so a plain prefix comparison would accept it.
  // The dot segments have to be resolved before the folder is checked.
  const QString traversal =
      QUrl::fromLocalFile(WatermarkManager::shared().watermarkFolderLocalPath() +
                          QStringLiteral("/../../../../etc/passwd"))
          .toString();
  QCborMap pen;
  pen.insert(QStringLiteral("className"), QStringLiteral("SKTHandLine"));
  // Entries each within its own limits whose sum is past the decode's total.
  QCborArray muchText, manyStrokes;
  const QString longest(SKTGraphicProperties::MaxContentsLength, QLatin1Char('a'));
  // Testing with <= makes the sum pass the total even when the lengths divide it evenly. With a
  // total of 8 and texts of 4, used takes the values 0, 4 and 8, which gives three texts and a sum
  // of 12.
  for (qsizetype used = 0; used <= SKTGraphicProperties::MaxTotalTextBytes; used += longest.size())
    muchText.append(with(rectangleEntry(), "contents", longest));
  QCborArray longestStroke;
  // The longest stroke a single entry may hold: twice as many numbers as points. The loop below
  // counts points, not numbers, to match the total it is compared with.
  for (int i = 0; i < 2 * SKTGraphicProperties::MaxFreehandPoints; ++i)
    longestStroke.append(1.0);
  for (qsizetype used = 0; used <= SKTGraphicProperties::MaxTotalPoints;
       used += SKTGraphicProperties::MaxFreehandPoints)
    manyStrokes.append(with(pen, "points", longestStroke));

  struct Case {
    const char *what;
    QByteArray data;
  };
  // The garbage row passes its length of 12 because it holds a zero byte, at which the constructor
  // would otherwise stop. Limits are tested one step past their value, as with the contents that
  // are one character too long.
  const Case cases[] = {
      {"empty", QByteArray()},
      {"truncated", valid.left(valid.size() - 3)},
      {"garbage", QByteArray("\xff\xfe\x00 not cbor", 12)},
      {"a dictionary, not a list", cbor(rectangleEntry())},
      {"a list of numbers", cbor(QCborArray{1, 2, 3})},
      {"unknown class", listOf(with(rectangleEntry(), "className", "NSTask"))},
      {"class name not a string", listOf(with(rectangleEntry(), "className", 7))},
      {"no class name", listOf([] {
         QCborMap m = rectangleEntry();
         m.remove(QStringLiteral("className"));
         return m;
       }())},
      {"bounds a number", listOf(with(rectangleEntry(), "bounds", 12))},
      {"NaN bounds", listOf(with(rectangleEntry(), "bounds", "{{nan, 0}, {1, 1}}"))},
      {"infinite bounds", listOf(with(rectangleEntry(), "bounds", "{{0, 0}, {inf, 1}}"))},
      {"huge bounds", listOf(with(rectangleEntry(), "bounds", "{{0, 0}, {1e300, 1}}"))},
      {"negative size", listOf(with(rectangleEntry(), "bounds", "{{0, 0}, {-5, 1}}"))},
      {"three numbers", listOf(with(rectangleEntry(), "bounds", "{{0, 0}, {5}}"))},
      {"bad point", listOf(with(rectangleEntry(), "beginPoint", "{x, y}"))},
      {"fill flag a string", listOf(with(rectangleEntry(), "drawingFill", "yes"))},
      {"NaN stroke width", listOf(with(rectangleEntry(), "strokeWidth", std::nan("")))},
      {"negative stroke width", listOf(with(rectangleEntry(), "strokeWidth", -1.0))},
      {"colour without alpha", listOf(with(rectangleEntry(), "fillColor", "#FF0000"))},
      {"colour as bytes", listOf(with(rectangleEntry(), "fillColor", QByteArray("\x01\x02")))},
      {"font not a string", listOf(with(rectangleEntry(), "font", 3))},
      {"contents too long",
       listOf(with(rectangleEntry(), "contents",
                   QString(SKTGraphicProperties::MaxContentsLength + 1, QLatin1Char('a'))))},
      {"watermark outside the store", listOf(with(rectangleEntry(), "watermarkImageUrl", outside))},
      {"watermark escaping the store",
       listOf(with(rectangleEntry(), "watermarkImageUrl", traversal))},
      {"watermark over http",
       listOf(with(rectangleEntry(), "watermarkImageUrl", "http://example.com/w.png"))},
      {"too many graphics", cbor(tooMany)},
      {"more text in all than a paste may decode", cbor(muchText)},
      {"more points in all than a paste may decode", cbor(manyStrokes)},
      {"too many points", listOf(with(pen, "points", manyPoints))},
      {"odd point count", listOf(with(pen, "points", QCborArray{1.0, 2.0, 3.0}))},
      {"NaN point", listOf(with(pen, "points", QCborArray{1.0, std::nan("")}))},
      {"points a string", listOf(with(pen, "points", "1,2"))},
      {"deep nesting", cbor(deep)},
      {"entry not a dictionary", cbor(QCborArray{rectangleEntry(), QCborArray{}})},
  };
  for (const Case &c : cases) {
    // A fresh error for each case, so a code left by the previous one cannot make this one pass.
    // The checks do not stop the loop, and c.what tells which rows failed.
    drawing::DrawingError error;
    const auto graphics = SKTGraphic::graphicsWithPasteboardData_error(c.data, &error);
    EXPECT_FALSE(graphics) << c.what;
    EXPECT_EQ(error.code, 2) << c.what;
    EXPECT_EQ(error.domain, QStringLiteral("SketchErrorDomain")) << c.what;
    EXPECT_FALSE(error.description.isEmpty()) << c.what;
  }
}

// Valid CBOR that our encoder does not write decodes as it would have as
// a whole: keys in any order, unknown and repeated keys, integer and short
// float numbers, containers of unknown length and strings in chunks.
TEST_F(Properties, PasteboardDecoderReadsEveryValidShape) {
  QByteArray data;
  QCborStreamWriter w(&data);
  w.startArray(); // length unknown
  // A map of stated length must receive exactly that many pairs: two stroke widths, the unknown
  // name, the number key, the class name and the bounds make six.
  w.startMap(6);
  w.append(QStringLiteral("strokeWidth"));
  w.append(qint64(7));
  // A length above 255 takes two bytes in a CBOR header, so skipping this key exercises a longer
  // header than the other names do.
  w.append(QString(300, QLatin1Char('k'))); // names nothing
  w.append(QStringLiteral("ignored"));
  w.append(42); // a key that is not text
  w.append(true);
  w.append(QStringLiteral("className"));
  // Seven bytes of text get the one-byte header 0x67. The replacement further down looks for that
  // header and the name together and puts a chunked string in their place: SKT in three bytes,
  // then Rectangle in nine.
  w.appendTextString("SKTRect", 7);        // written whole, then...
  w.append(QStringLiteral("strokeWidth")); // a repeated key: the first wins
  w.append(9.0);
  w.append(QStringLiteral("bounds"));
  w.append(QStringLiteral("{{1, 2}, {3, 4}}"));
  w.endMap();
  w.startMap(); // length unknown
  w.append(QStringLiteral("className"));
  w.append(QStringLiteral("SKTHandLine"));
  w.append(QStringLiteral("points"));
  w.startArray();
  w.append(qfloat16(1.5));
  w.append(2.5f);
  w.append(qint64(-3));
  w.append(quint64(4));
  w.endArray();
  w.endMap();
  w.endArray();

  // Receives the reason for a refusal, which the assertion after the second decode prints.
  QString why;
  auto list = SKTGraphicProperties::decode(data, &why);
  ASSERT_FALSE(list) << "SKTRect is no class"; // the writer above names none
  // The same with the class name sent as a chunked string.
  data.replace(QByteArray("\x67SKTRect", 8), QByteArray("\x7f\x63SKT\x69Rectangle\xff", 16));
  list = SKTGraphicProperties::decode(data, &why);
  ASSERT_TRUE(list) << why.toStdString();
  ASSERT_EQ(list->size(), 2);
  const QVariantMap rect = list->at(0);
  EXPECT_EQ(rect.value("className"), QStringLiteral("SKTRectangle"));
  EXPECT_EQ(rect.value("strokeWidth").toDouble(), 7);
  EXPECT_EQ(rect.value("bounds"), QStringLiteral("{{1, 2}, {3, 4}}"));
  // Three keys remain of the six pairs: the unknown name, the number key and the second stroke
  // width are gone.
  EXPECT_EQ(rect.size(), 3);
  // Four encodings, half float, float, signed and unsigned integer, end up as one list of numbers.
  // The values are exact in all these forms, so no tolerance is needed.
  EXPECT_EQ(list->at(1).value("points").toList(), (QVariantList{1.5, 2.5, -3.0, 4.0}));
}

// The counterpart of the refused watermark rows: a file reference does pass when it names an image
// that the store itself has just written, and it arrives unchanged.
TEST_F(Properties, WatermarkReferencesInsideTheStoreAreAccepted) {
  const auto saved =
      WatermarkManager::shared().saveWatermarkImage(QImage(20, 10, QImage::Format_ARGB32));
  ASSERT_TRUE(saved.saved) << saved.error.toStdString();
  const QByteArray data =
      listOf(with(rectangleEntry(), QStringLiteral("watermarkImageUrl"), saved.reference));
  const auto graphics = SKTGraphic::graphicsWithPasteboardData_error(data);
  ASSERT_TRUE(graphics);
  EXPECT_EQ(graphics->first()->getWatermarkUrl(), saved.reference);
}

TEST_F(Properties, TextNotations) {
  using namespace SKTGraphicProperties;
  // Whole numbers are written without a decimal point. Reading is broader than writing and also
  // takes signs and exponents, so 3e2 becomes 300.
  EXPECT_EQ(stringFromRect(QRectF(50, 40, 300, 200)), QStringLiteral("{{50, 40}, {300, 200}}"));
  EXPECT_EQ(rectFromString(QStringLiteral("{{1.5, -2}, {3e2, 4}}")), QRectF(1.5, -2, 300, 4));
  EXPECT_EQ(stringFromPoint(QPointF(1, 2.25)), QStringLiteral("{1, 2.25}"));
  // Alpha comes last, unlike Qt's own #AARRGGBB form: 16 is written as 10 and 128 as 80.
  EXPECT_EQ(stringFromColor(QColor(255, 0, 16, 128)), QStringLiteral("#FF001080"));
  EXPECT_EQ(colorFromString(QStringLiteral("#FF001080")), QColor(255, 0, 16, 128));
  // QColor knows this name, but the notation takes no colour names.
  EXPECT_FALSE(colorFromString(QStringLiteral("red")));
}
