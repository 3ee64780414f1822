/*
 * Gives out the theme colours and keeps the application's palette in step with the dark or light
 * appearance. A themed colour goes from its accessor through colorForKey to the table of the
 * current appearance, where its hex text is parsed. addThemeObserver sets the palette once and
 * then again at each appearance change, before listeners are told. What persists between calls is
 * the two tables, the single observer connection and the palette first seen from the desktop.
 */
#include "ui/ColorManager.h"

#include "platform/Appearance.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "ui/FixedGround.h"
#include "ui/NSColor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPalette>
#include <QStyle>

namespace {

// The one live observation of the appearance; replaced, never duplicated.
QMetaObject::Connection &themeObserver() {
  static QMetaObject::Connection connection;
  return connection;
}

QColor themed(const QString &key) {
  return ColorManager::colorForKey(key);
}

// Mind the order of the arguments: the dark appearance's colour comes first.
QColor pair(const QColor &dark, const QColor &light) {
  return NSApplication::rsIsDarkMode() ? dark : light;
}

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kDarkGrey(85, 85, 85);
const QColor kLightGrey(170, 170, 170);

} // namespace

// Asks the shared Appearance object each time, so a result is valid only for the moment; colours
// taken before a change have to be fetched again.
bool NSApplication::rsIsDarkMode() {
  return platform::Appearance::instance().isDark();
}

ColorManager::ThemeTable ColorManager::loadThemeTable(const QString &path) {
  const auto table = platform::PropertyList::readStringTable(path);
  // A failed load still gives a usable table, so colour lookups need no error path of their own.
  if (!table)
    return ThemeTable{{QString(), QString()}};
  return *table;
}

const ColorManager::ThemeTable &ColorManager::darkThemeTable() {
  // Loaded on the first call and kept until the process ends. That includes the fallback table of
  // a failed load, which is not tried again.
  static const ThemeTable table = loadThemeTable(QStringLiteral(":/themes/Dark-Theme.plist"));
  return table;
}

const ColorManager::ThemeTable &ColorManager::lightThemeTable() {
  static const ThemeTable table = loadThemeTable(QStringLiteral(":/themes/Light-Theme.plist"));
  return table;
}

QColor ColorManager::colorFromTable(const ThemeTable &table, const QString &key) {
  // value() on the const table returns an empty string for an unknown key and adds nothing to the
  // table.
  return NSColor::initWithHex(table.value(key)); // a missing key parses as no value
}

QColor ColorManager::colorForKey(const QString &key) {
  return colorFromTable(NSApplication::rsIsDarkMode() ? darkThemeTable() : lightThemeTable(), key);
}

// Sets every colour role it cares about by hand, so the result does not depend on the desktop's
// palette or the style.
QPalette ColorManager::darkPalette() {
  QPalette p;
  const QColor text(230, 230, 230), disabled(125, 125, 128);
  p.setColor(QPalette::Window, QColor(45, 45, 48));
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, QColor(30, 30, 32));
  p.setColor(QPalette::AlternateBase, QColor(52, 52, 56));
  p.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, QColor(150, 150, 154));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(60, 60, 64));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, QColor(255, 120, 90));
  p.setColor(QPalette::Light, QColor(80, 80, 85));
  p.setColor(QPalette::Midlight, QColor(68, 68, 72));
  p.setColor(QPalette::Mid, QColor(40, 40, 43));
  p.setColor(QPalette::Dark, QColor(25, 25, 27));
  p.setColor(QPalette::Shadow, QColor(10, 10, 10));
  // The same orange as BrandColors::orange(), written out again here; a change to one does not
  // reach the other.
  p.setColor(QPalette::Highlight, QColor(232, 78, 19));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(110, 170, 255));
  p.setColor(QPalette::LinkVisited, QColor(180, 140, 255));
  // setColor without a group writes all groups, the disabled one included. This loop therefore has
  // to come after the calls above, or they would overwrite the grey of disabled text.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabled);
  // Comes last because it has to see the final highlight colours.
  return ui::withReadableSelection(p);
}

// Compares the current palette with the appearance and replaces it only when they disagree.
// Example: a light desktop palette under a dark appearance gives darkPalette(); when the
// appearance turns light again, the saved desktop palette fits and comes back. The style's
// standard palette is used only when the appearance is light and the desktop's palette was dark.
void ColorManager::matchPaletteToAppearance() {
  auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
  if (!app)
    return;
  // The desktop's own palette, as it was before this changed anything.
  static const QPalette desktop = QApplication::palette();
  // Read once, so both comparisons below use the same answer.
  const bool dark = NSApplication::rsIsDarkMode();
  QPalette palette = QApplication::palette();
  if (platform::Appearance::paletteIsDark(palette) != dark)
    palette = platform::Appearance::paletteIsDark(desktop) == dark ? desktop
              : dark                                               ? darkPalette()
                     : QApplication::style()->standardPalette();
  // Selected words stay readable whichever palette the desktop offers.
  palette = ui::withReadableSelection(palette);
  // Setting a palette notifies the widgets, so an unchanged one is not set again.
  if (palette != QApplication::palette())
    QApplication::setPalette(palette);
}

void ColorManager::addThemeObserver() {
  // On the first call the stored connection is still empty and disconnecting it does nothing. On
  // later calls this keeps one change from being posted twice.
  QObject::disconnect(themeObserver());
  // The widgets' palette and the theme tables agree: a desktop that asks
  // for dark through its settings portal while Qt's palette stays light
  // (or the other way round) would otherwise get light glyphs on light
  // bars, or black words on dark grey.
  matchPaletteToAppearance();
  // The application object is the connection's context: it has to exist by now, and the
  // observation ends with it.
  themeObserver() = QObject::connect(&platform::Appearance::instance(),
                                     &platform::Appearance::changed, qApp, [](bool) {
                                       // The palette goes first so that listeners repainting on
                                       // the notification already find it switched. The signal's
                                       // own flag is ignored because matchPaletteToAppearance asks
                                       // for the appearance itself.
                                       matchPaletteToAppearance();
                                       platform::NotificationCenter::defaultCenter().post(
                                           NSNotification::appAppearanceChanged(), qApp);
                                     });
}

// This and the following themed accessors differ only in their key. A key has to be spelled the
// same in both theme files: one missing from a file fails to resolve only in that appearance,
// without any error here.
QColor ColorManager::colorMenuIcon() {
  return themed(QStringLiteral("MENU_ICON_COLOR"));
}
QColor ColorManager::colorMenuIconDeselect() {
  return themed(QStringLiteral("MENU_ICON_COLOR_DESELECT"));
}
QColor ColorManager::colorMenuFontDeselect() {
  return themed(QStringLiteral("MENU_FONT_COLOR_DESELECT"));
}
QColor ColorManager::colorCanvasIcon() {
  return themed(QStringLiteral("CANVAS_TOOL_COLOR"));
}
QColor ColorManager::colorCanvasIconSelection() {
  return themed(QStringLiteral("CANVAS_TOOL_SELECTION_COLOR_ALPHA"));
}
QColor ColorManager::colorCanvasToolSaveGray() {
  return themed(QStringLiteral("CANVAS_TOOL_SAVE_GRAY"));
}
QColor ColorManager::colorCanvasToolSaveGreen() {
  return themed(QStringLiteral("CANVAS_TOOL_SAVE_GREEN"));
}
QColor ColorManager::colorCanvasToolUndoRedo() {
  return themed(QStringLiteral("CANVAS_TOOL_UNDO_REDO"));
}
QColor ColorManager::colorcanvasToolBackgroundSelectionHover() {
  return themed(QStringLiteral("CANVAS_TOOL_BACKGROUND_SELECTION_HOVER"));
}
QColor ColorManager::colorcanvasToolBackgroundSelection() {
  return themed(QStringLiteral("CANVAS_TOOL_BACKGROUND_SELECTION"));
}
QColor ColorManager::colorCanvasIconSelectionBorder() {
  return themed(QStringLiteral("CANVAS_TOOL_BACKGROUND_BORDER_SELECTION_COLOR"));
}
QColor ColorManager::colorGalleryIconDeSelect() {
  return themed(QStringLiteral("GALLERY_ICON_DESELECT"));
}
QColor ColorManager::colorGalleryTableBackground() {
  return themed(QStringLiteral("GALLERY_TABLE_BACKGROUND"));
}
QColor ColorManager::colorGalleryVirusViewBackground() {
  return themed(QStringLiteral("GALLERY_VIRUS_BACKGROUND"));
}
QColor ColorManager::colorGalleryLoadingBackground() {
  return themed(QStringLiteral("LOADING_VIEW_BACKGROUND"));
}
QColor ColorManager::colorGalleryVirusAlert() {
  return themed(QStringLiteral("GALLERY_VIRUS_ALERT"));
}
QColor ColorManager::colorRecordingViewBackground() {
  return themed(QStringLiteral("RECORDING_VIEW_BACKGROUND"));
}
QColor ColorManager::colorCanvasBackgroundColorGray() {
  return themed(QStringLiteral("CANVAS_BACKGROUND_COLOR_GRAY"));
}
// The key names a colour, but the value is whatever the current theme's table holds, so the two
// appearances may differ.
QColor ColorManager::colorHighlighter() {
  return themed(QStringLiteral("CANVAS_HIGHLIGHT_COLOR_YELLOW"));
}
QColor ColorManager::colorCanvasToolbarBackground() {
  return themed(QStringLiteral("CANVAS_TOOLBAR_BACKGROUND"));
}
QColor ColorManager::colorCanvasToolbarText() {
  return themed(QStringLiteral("CANVAS_TOOLBAR_TEXT"));
}

// This colour and the two after it bypass the tables, so editing the theme files does not change
// them.
QColor ColorManager::colorWatermarkChooseImage() {
  return pair(kWhite, kBlack);
}
QColor ColorManager::colorScreenRecordingButton() {
  return pair(kWhite, kDarkGrey);
}
// The dark appearance gets the darker grey (85) and the light one the lighter (170), so the line
// stays faint on either background.
QColor ColorManager::colorSeperator() {
  return pair(kDarkGrey, kLightGrey);
}
