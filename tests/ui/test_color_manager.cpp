/*
 * Follows colours from text to screen: a hex string is parsed to a colour, a property-list table
 * maps keys to such strings, and the named colours read the dark or the light table according to
 * the appearance in force. The tests switch that appearance by an override instead of touching the
 * desktop's setting. The last ones watch what a switch sets off, which is one notification per
 * real change and an application palette that agrees with the new appearance.
 */
#include "platform/Appearance.h"
#include "platform/NotificationCenter.h"
#include "ui/ColorManager.h"
#include "ui/NSColor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QTemporaryDir>

using platform::Appearance;

namespace {
// The answer to a string that cannot be parsed or a key that is not found, so comparing with it is
// how the tests detect a failed lookup.
const QColor kGrey(131, 131, 131, 255);

// Wraps the body in a minimal property list. The file closes when f goes out of scope, so the
// bytes are on disk before the caller uses the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &body) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("<?xml version=\"1.0\"?><plist version=\"1.0\">" + body + "</plist>");
  return path;
}

class ColorManagerTest : public ::testing::Test {
protected:
  // The override lives in a shared instance and would otherwise carry over into the next test.
  void TearDown() override { Appearance::instance().setOverride(std::nullopt); }
};
} // namespace

// The digits are read as red, green, blue, alpha, so "#FF000080" is red at alpha 128; QColor's own
// eight-digit form puts alpha first. Reading stops at the first character that is not a hex digit:
// "12zz5678" gives the number 0x12, which lands in the lowest byte, the alpha.
TEST(NSColorHex, ParsesOnlyHashAndEightCharacters) {
  struct Case {
    const char *value;
    QColor expected;
  } cases[] = {
      {"#FF000080", QColor(255, 0, 0, 128)},
      {"#ff000080", QColor(255, 0, 0, 128)}, // lower case
      {"#12345678", QColor(0x12, 0x34, 0x56, 0x78)},
      {"#00000000", QColor(0, 0, 0, 0)},
      {"#12zz5678", QColor(0, 0, 0, 0x12)}, // leading digits only: 0x12
      {"FF000080", kGrey},                  // no "#"
      {"#FF00008", kGrey},                  // seven
      {"#FF0000800", kGrey},                // nine
      {"#zzzzzzzz", kGrey},                 // no digit to read
      {"", kGrey},
  };
  for (const Case &c : cases)
    EXPECT_EQ(NSColor::initWithHex(QString::fromLatin1(c.value)), c.expected) << c.value;
  // A null string takes the same path as the empty one in the table above.
  EXPECT_EQ(NSColor::initWithHex(QString()), kGrey);
  // 131 / 255 = 0.51372..., the same grey as kGrey.
  EXPECT_NEAR(NSColor::fallbackGrey().redF(), 0.5137254901960784, 1e-6);
}

TEST(ThemeTable, ANonTextEntrySpoilsTheWholeTable) {
  QTemporaryDir dir;
  const QString good =
      writeFile(dir, "good.plist",
                "<dict><key>CANVAS_HIGHLIGHT_COLOR_YELLOW</key><string>#FF000080</string>"
                "<key>MENU_ICON_COLOR</key><string>#00FF00FF</string></dict>");
  // The first entry is valid here and the same as in the good table; the integer beside it is
  // enough to lose both.
  const QString spoiled =
      writeFile(dir, "spoiled.plist",
                "<dict><key>CANVAS_HIGHLIGHT_COLOR_YELLOW</key><string>#FF000080</string>"
                "<key>MENU_ICON_COLOR</key><integer>5</integer></dict>");
  const QString notADict =
      writeFile(dir, "array.plist", "<array><string>#FF000080</string></array>");

  const auto table = ColorManager::loadThemeTable(good);
  EXPECT_EQ(ColorManager::colorFromTable(table, "CANVAS_HIGHLIGHT_COLOR_YELLOW"),
            QColor(255, 0, 0, 128));
  EXPECT_EQ(ColorManager::colorFromTable(table, "NO_SUCH_KEY"), kGrey);

  for (const QString &bad : {spoiled, notADict, dir.filePath("missing.plist")}) {
    const auto t = ColorManager::loadThemeTable(bad);
    // A failed load gives one entry with a null key and a null value, not an empty table, so a
    // caller cannot detect failure by asking whether the table is empty.
    EXPECT_EQ(t, (ColorManager::ThemeTable{{QString(), QString()}})) << qPrintable(bad);
    EXPECT_EQ(ColorManager::colorFromTable(t, "CANVAS_HIGHLIGHT_COLOR_YELLOW"), kGrey);
  }
}

TEST_F(ColorManagerTest, ShippedTablesDefineEveryThemedColour) {
  // Function pointers rather than colours, because each has to be called again under both
  // appearances.
  const QList<QColor (*)()> themed = {ColorManager::colorMenuIcon,
                                      ColorManager::colorMenuIconDeselect,
                                      ColorManager::colorMenuFontDeselect,
                                      ColorManager::colorCanvasIcon,
                                      ColorManager::colorCanvasIconSelection,
                                      ColorManager::colorCanvasToolSaveGray,
                                      ColorManager::colorCanvasToolSaveGreen,
                                      ColorManager::colorCanvasToolUndoRedo,
                                      ColorManager::colorcanvasToolBackgroundSelectionHover,
                                      ColorManager::colorcanvasToolBackgroundSelection,
                                      ColorManager::colorCanvasIconSelectionBorder,
                                      ColorManager::colorGalleryIconDeSelect,
                                      ColorManager::colorGalleryTableBackground,
                                      ColorManager::colorGalleryVirusViewBackground,
                                      ColorManager::colorGalleryLoadingBackground,
                                      ColorManager::colorGalleryVirusAlert,
                                      ColorManager::colorRecordingViewBackground,
                                      ColorManager::colorCanvasBackgroundColorGray,
                                      ColorManager::colorHighlighter,
                                      ColorManager::colorCanvasToolbarBackground,
                                      ColorManager::colorCanvasToolbarText};
  // The same count is expected of this list and of both tables, so adding a themed colour means
  // extending all three and these numbers.
  ASSERT_EQ(themed.size(), 21);
  for (bool dark : {true, false}) {
    Appearance::instance().setOverride(dark);
    EXPECT_EQ(ColorManager::darkThemeTable().size(), 21);
    EXPECT_EQ(ColorManager::lightThemeTable().size(), 21);
    // Grey here means that the key is absent or its string malformed. A table entry that really
    // was this grey would fail too.
    for (int i = 0; i < themed.size(); ++i)
      EXPECT_NE(themed[i](), kGrey) << "colour " << i << (dark ? " dark" : " light");
  }
  Appearance::instance().setOverride(true);
  const QColor darkBackground = ColorManager::colorRecordingViewBackground();
  Appearance::instance().setOverride(false);
  EXPECT_NE(ColorManager::colorRecordingViewBackground(), darkBackground)
      << "each call answers the appearance in force";
}

TEST_F(ColorManagerTest, FixedPairsFollowTheAppearance) {
  Appearance::instance().setOverride(true);
  EXPECT_EQ(ColorManager::colorWatermarkChooseImage(), QColor(Qt::white));
  EXPECT_EQ(ColorManager::colorScreenRecordingButton(), QColor(Qt::white));
  EXPECT_EQ(ColorManager::colorSeperator(), QColor(85, 85, 85));
  EXPECT_TRUE(NSApplication::rsIsDarkMode());
  Appearance::instance().setOverride(false);
  EXPECT_EQ(ColorManager::colorWatermarkChooseImage(), QColor(Qt::black));
  EXPECT_EQ(ColorManager::colorScreenRecordingButton(), QColor(85, 85, 85));
  EXPECT_EQ(ColorManager::colorSeperator(), QColor(170, 170, 170));
}

TEST_F(ColorManagerTest, OneNotificationPerFlipNoneAtInstall) {
  auto &center = platform::NotificationCenter::defaultCenter();
  QList<QObject *> senders;
  QObject context;
  center.addObserver(&context, "appAppearanceChanged",
                     [&](const platform::Notification &n) { senders << n.object; });
  // Starts from a known light state, so that turning dark below is a real change whatever the
  // desktop answers.
  Appearance::instance().setOverride(false);

  ColorManager::addThemeObserver();
  ColorManager::addThemeObserver(); // a second install replaces the first
  EXPECT_TRUE(senders.isEmpty());

  Appearance::instance().setOverride(true);
  // Exactly one, although the observer was installed twice: two live observers would have posted
  // twice.
  ASSERT_EQ(senders.size(), 1);
  EXPECT_EQ(senders[0], qApp);
  Appearance::instance().setOverride(true); // no flip
  EXPECT_EQ(senders.size(), 1);
  // A palette flip hidden by nothing: back to the desktop's (light) answer.
  QPalette light = QApplication::palette();
  // With the override gone the answer comes from the palette, so its window colour is made light
  // first. Going from the forced dark to that light answer is the second flip.
  light.setColor(QPalette::Window, QColor(240, 240, 240));
  QApplication::setPalette(light);
  Appearance::instance().setOverride(std::nullopt);
  EXPECT_EQ(senders.size(), 2);
  EXPECT_EQ(NSNotification::appAppearanceChanged(), "appAppearanceChanged");
}

TEST(NSColorOperations, LighterDarkerInverse) {
  const QColor orange(232, 78, 19);
  // Lightening takes 0.6 off the saturation and leaves hue and value alone: this orange goes from
  // 213 / 232 = 0.918 to about 0.318.
  const QColor lighter = NSColor::lighterColor(orange);
  EXPECT_NEAR(lighter.hsvHueF(), orange.hsvHueF(), 1e-3);
  EXPECT_NEAR(lighter.valueF(), orange.valueF(), 1e-3);
  EXPECT_NEAR(lighter.hsvSaturationF(), orange.hsvSaturationF() - 0.6, 1e-3);

  // A saturation of 0.4 is less than the 0.6 taken off, so it stops at 0 and the result is a pure
  // grey of the same value.
  const QColor pale = QColor::fromHsvF(0.3f, 0.4f, 0.7f);
  const QColor grey = NSColor::lighterColor(pale);
  EXPECT_NEAR(grey.hsvSaturationF(), 0, 1e-3);
  EXPECT_NEAR(grey.valueF(), 0.7, 1e-3);

  // Darkening scales the value by 0.75, here from 232 / 255 = 0.910 to about 0.682.
  EXPECT_NEAR(NSColor::darkerColor(orange).valueF(), orange.valueF() * 0.75, 1e-3);
  // Only the colour channels are inverted: white becomes black and the alpha of 0.5 is kept.
  const QColor inverse = NSColor::inverseColor(QColor::fromRgbF(1, 1, 1, 0.5));
  EXPECT_NEAR(inverse.redF(), 0, 1e-4);
  EXPECT_NEAR(inverse.blueF(), 0, 1e-4);
  EXPECT_NEAR(inverse.alphaF(), 0.5, 1e-3);
}

// The widgets' palette follows the appearance, so palette colours and theme
// colours never disagree (light glyphs on a light bar); the desktop's own
// palette comes back when it fits again.
TEST_F(ColorManagerTest, ThePaletteFollowsTheAppearance) {
  // Copied before any override, to compare with once the appearance is light again.
  const QPalette desktop = QApplication::palette();
  ASSERT_FALSE(Appearance::paletteIsDark(desktop)); // the offscreen desktop is light
  int notices = 0;
  auto &center = platform::NotificationCenter::defaultCenter();
  QObject context;
  center.addObserver(
      NSNotification::appAppearanceChanged(), nullptr,
      [&](const platform::Notification &) {
        // Already dark or light when windows re-read their colours.
        EXPECT_EQ(Appearance::paletteIsDark(QApplication::palette()),
                  NSApplication::rsIsDarkMode());
        ++notices;
      },
      &context);
  ColorManager::addThemeObserver();
  Appearance::instance().setOverride(true);
  EXPECT_TRUE(Appearance::paletteIsDark(QApplication::palette()));
  // Light words, so the palette changed its text along with its window colour.
  EXPECT_EQ(QApplication::palette().color(QPalette::WindowText).lightness() > 128, true);
  Appearance::instance().setOverride(false);
  EXPECT_FALSE(Appearance::paletteIsDark(QApplication::palette()));
  // The exact window colour from before, not just some light one.
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), desktop.color(QPalette::Window));
  // From the light desktop, dark and then light are two flips. The count also proves that the
  // checks inside the observer ran at all.
  EXPECT_EQ(notices, 2);
}
