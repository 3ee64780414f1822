/*
 * Follows a class string such as "far fa-paste" to a painted icon: its prefix picks the font, a
 * table read from a property list gives the code point, and the glyph is drawn in the requested
 * size and colours and kept for the next equal request. The naming, size and table-loading rules
 * are tested without the fixture; tests that look up shipped glyphs or draw them use it, since it
 * registers the fonts first. The role strings come from the source text of FontName.
 */
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
// Counts pixels that are not fully transparent, faint edges included, so it only says something
// about icons drawn without a background.
int inkedPixels(const QImage &image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0)
        ++n;
  return n;
}

// Every class string FontName answers, read from its source so that a new
// role cannot be missed.
QStringList allFontNameClassStrings() {
  QFile f(QStringLiteral(KORVEL_TESTS_DIR "/../src/ui/FontName.cpp"));
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function returning
  // void. If the file does not open, the list comes back empty.
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QStringList out;
  // Class strings only ("far fa-paste"), not the role names that map to them.
  const QRegularExpression re(QStringLiteral("QStringLiteral\\(\"(fa[a-z]? fa-[^\"]+)\"\\)"));
  auto it = re.globalMatch(QString::fromUtf8(f.readAll()));
  while (it.hasNext())
    out << it.next().captured(1);
  return out;
}

class FontManagerTest : public ::testing::Test {
protected:
  // Runs once before the first test of this suite, not before each one.
  static void SetUpTestSuite() { ASSERT_TRUE(FontManager::registerFonts()); }
};
} // namespace

// rule0 follows the style prefix, while rule1 answers the Regular face for every weight; brand
// icons keep their own font under both. The last row shows that "fab" counts anywhere in the
// string: it occurs inside "fa-fabric" and wins over the "fas" in front.
TEST(FontManagerRules, FontNameByPrefix) {
  struct Case {
    const char *classString;
    const char *rule0;
    const char *rule1;
  } cases[] = {
      {"far fa-paste", "FontAwesome5Pro-Regular", "FontAwesome5Pro-Regular"},
      {"fas fa-desktop", "FontAwesome5Pro-Solid", "FontAwesome5Pro-Regular"},
      {"fal fa-crop", "FontAwesome5Pro-Light", "FontAwesome5Pro-Regular"},
      {"fab fa-youtube-square", "FontAwesome5Brands-Regular", "FontAwesome5Brands-Regular"},
      {"fa-paste", "FontAwesome", "FontAwesome5Pro-Regular"},
      {"fas fa-fabric", "FontAwesome5Brands-Regular", "FontAwesome5Brands-Regular"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(FontManager::iconFontNameForClass(c.classString), c.rule0) << c.classString;
    EXPECT_EQ(FontManager::iconFontNameForClassRegularOnly(c.classString), c.rule1)
        << c.classString;
  }
}

TEST(FontManagerRules, FontSizeAndStroke) {
  // The expected sizes fit the smaller of width / 1.2058 and height, each taken as at least 1: 20
  // / 1.2058 = 16.587, while for 100 by 10 the height of 10 is the limit, and an empty size gives
  // 1 / 1.2058 = 0.829.
  EXPECT_NEAR(FontManager::fontSizeForRequestedSize({20, 20}), 16.587, 1e-3);
  EXPECT_DOUBLE_EQ(FontManager::fontSizeForRequestedSize({100, 10}), 10);
  EXPECT_NEAR(FontManager::fontSizeForRequestedSize({0, 0}), 0.829, 1e-3);
  // The width is a negative percentage of the font size: 0.5 / 10 * 100 = 5, negated. A font size
  // of 0 gives 0 instead of a division by zero.
  EXPECT_DOUBLE_EQ(FontManager::strokeWidthFor(0.5, 10), -5);
  EXPECT_DOUBLE_EQ(FontManager::strokeWidthFor(0, 10), 0);
  EXPECT_DOUBLE_EQ(FontManager::strokeWidthFor(0.5, 0), 0);
}

TEST(FontManagerRules, CodePointTableIsSpoiledByANonTextEntry) {
  QTemporaryDir dir;
  QFile f(dir.filePath("t.plist"));
  f.open(QIODevice::WriteOnly);
  f.write("<plist><dict><key>far fa-paste</key><string>f0ea</string>"
          "<key>fas fa-x</key><real>1</real></dict></plist>");
  // Closed before loading, so that no bytes are still waiting in the write buffer.
  f.close();
  EXPECT_EQ(FontManager::loadCodePointTable(f.fileName()),
            (QMap<QString, QString>{{QString(), QString()}}));
  // A missing file also gives a table of one entry, not of none.
  EXPECT_EQ(FontManager::loadCodePointTable(dir.filePath("none.plist")).size(), 1);
}

TEST_F(FontManagerTest, GlyphsComeFromTheShippedTable) {
  EXPECT_EQ(FontManager::iconGlyphForClass("far fa-paste"), QString(QChar(0xf0ea)));
  EXPECT_EQ(FontManager::iconGlyphForClass("fab fa-youtube-square"), QString(QChar(0xf431)));
  EXPECT_FALSE(FontManager::iconGlyphForClass("far fa-no-such-icon").has_value());
  // The key is the whole class string, so a known icon name without its style prefix is not found.
  EXPECT_FALSE(FontManager::iconGlyphForClass("fa-paste").has_value());
}

TEST_F(FontManagerTest, EveryRoleDrawsAVisibleGlyph) {
  const QStringList classes = allFontNameClassStrings();
  // A fixed count, so that a pattern matching nothing cannot let the loop pass without checking an
  // icon. It changes when a role is added or removed.
  ASSERT_EQ(classes.size(), 77);
  for (const QString &c : classes) {
    const QImage image = FontManager::icon(c, Qt::black, QSizeF(20, 20));
    ASSERT_FALSE(image.isNull()) << qPrintable(c);
    // A blank image would still be non-null, so some painted pixels are required as well.
    EXPECT_GT(inkedPixels(image), 10) << qPrintable(c);
    EXPECT_LE(image.height(), 20) << qPrintable(c);
  }
  EXPECT_EQ(FontName::delete_(), "far fa-trash-alt");
  EXPECT_EQ(FontName::imageClose(), FontName::imageCancel());
}

// Each icon's glyph is in the face it is drawn from (a code point missing
// from it would draw an empty box or nothing), whichever way the request
// picks its font.
TEST_F(FontManagerTest, EveryRoleGlyphIsInTheFaceItIsDrawnFrom) {
  for (const QString &c : allFontNameClassStrings()) {
    const auto glyph = FontManager::iconGlyphForClass(c);
    ASSERT_TRUE(glyph.has_value()) << qPrintable(c) << " is not in the code-point table";
    for (FontSelection style : {FontSelection::ByStylePrefix, FontSelection::RegularOnly}) {
      const QRawFont face = FontManager::iconFace(c, style, 16);
      ASSERT_TRUE(face.isValid()) << qPrintable(c) << " style " << int(style);
      // Looking at the first character is enough for code points such as 0xf0ea, which fit in a
      // single UTF-16 unit.
      EXPECT_TRUE(face.supportsCharacter(glyph->at(0)))
          << qPrintable(c) << " in " << qPrintable(face.familyName()) << " "
          << qPrintable(face.styleName());
      // Rules out a substitute face that happens to contain the same code point.
      EXPECT_TRUE(face.familyName().startsWith("Font Awesome 5")) << qPrintable(c);
    }
  }
}

TEST_F(FontManagerTest, ColoursBackgroundAndBorder) {
  const QImage plain = FontManager::icon(FontName::imageStop(), QColor(232, 78, 19), {40, 40});
  ASSERT_FALSE(plain.isNull());
  // The square glyph's middle is painted in the text colour.
  EXPECT_EQ(QColor(plain.pixel(plain.width() / 2, plain.height() / 2)), QColor(232, 78, 19));

  const QImage framed = FontManager::
      fontAwesomeIconWithName_textColor_size_style_backgroundColor_borderWidth_borderColor(
          FontName::imageFreeHandCusrsor(), Qt::white, {40, 40}, FontSelection::ByStylePrefix,
          Qt::blue, 3, Qt::black);
  EXPECT_EQ(QColor(framed.pixel(0, 0)), QColor(Qt::blue)) << "background fills the image";
  int outline = 0; // the black border runs round the white disc
  for (int x = 0; x < framed.width(); ++x)
    if (qGray(framed.pixel(x, framed.height() / 2)) < 60)
      ++outline;
  EXPECT_GE(outline, 2);
  EXPECT_EQ(QColor(framed.pixel(framed.width() / 2, framed.height() / 2)), QColor(Qt::white));
}

// Icons drawn once come back from the cache: the same request gives the same
// pixels (shared), and every part of a request keeps icons apart.
TEST_F(FontManagerTest, DrawnIconsAreKeptPerRequest) {
  // Style and border colour stay fixed here; the other parts of a request are left for the rows
  // below to vary.
  const auto draw = [](const QString &name, const QColor &text, QSizeF size, const QColor &back,
                       double border) {
    return FontManager::
        fontAwesomeIconWithName_textColor_size_style_backgroundColor_borderWidth_borderColor(
            name, text, size, FontSelection::ByStylePrefix, back, border, Qt::black);
  };
  const QImage first = draw(FontName::imageStop(), Qt::red, {20, 20}, Qt::transparent, 0);
  const QImage again = draw(FontName::imageStop(), Qt::red, {20, 20}, Qt::transparent, 0);
  ASSERT_FALSE(first.isNull());
  // Equal cache keys mean that both images share the same pixel data; a second drawing with
  // identical pixels would have another key.
  EXPECT_EQ(again.cacheKey(), first.cacheKey()) << "drawn again";
  const QPoint middle(first.width() / 2, first.height() / 2);
  struct Row {
    const char *change;
    QImage image;
  };
  // Each row differs from the first request in one part only, so a failure names the part that was
  // left out when telling requests apart.
  for (const Row &r :
       {Row{"name", draw(FontName::imageAdd(), Qt::red, {20, 20}, Qt::transparent, 0)},
        Row{"colour", draw(FontName::imageStop(), Qt::blue, {20, 20}, Qt::transparent, 0)},
        Row{"size", draw(FontName::imageStop(), Qt::red, {40, 40}, Qt::transparent, 0)},
        Row{"background", draw(FontName::imageStop(), Qt::red, {20, 20}, Qt::green, 0)},
        Row{"border", draw(FontName::imageStop(), Qt::red, {20, 20}, Qt::transparent, 2)}}) {
    EXPECT_NE(r.image.cacheKey(), first.cacheKey()) << r.change;
    // Different keys alone could come from drawing the same picture twice, so the pixels have to
    // differ too.
    EXPECT_NE(r.image, first) << r.change;
  }
  EXPECT_EQ(QColor(first.pixel(middle)), QColor(Qt::red));
  // A caller changing its copy leaves the kept icon alone.
  QImage mine = first;
  // QImage shares its data until one copy is written to, so fill() gives mine pixels of its own,
  // and drawing again still finds red.
  mine.fill(Qt::yellow);
  EXPECT_EQ(
      QColor(draw(FontName::imageStop(), Qt::red, {20, 20}, Qt::transparent, 0).pixel(middle)),
      QColor(Qt::red));
}

TEST_F(FontManagerTest, UnknownClassGivesAnEmptyImage) {
  const QImage image = FontManager::icon("far fa-not-an-icon", Qt::black, {20, 20});
  EXPECT_TRUE(image.isNull());
  EXPECT_EQ(image.size(), QSize(0, 0));
  EXPECT_EQ(FontManager::imageSelection().size(), QSize(50, 50));
}
