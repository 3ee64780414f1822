#include "ui/ColorManager.h"

#include "platform/Appearance.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "ui/NSColor.h"

#include <QCoreApplication>

namespace {

// The one live observation of the appearance; replaced, never duplicated.
QMetaObject::Connection &themeObserver() {
  static QMetaObject::Connection connection;
  return connection;
}

QColor themed(const QString &key) {
  return ColorManager::colorForKey(key);
}

QColor pair(const QColor &dark, const QColor &light) {
  return NSApplication::rsIsDarkMode() ? dark : light;
}

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kDarkGrey(85, 85, 85);
const QColor kLightGrey(170, 170, 170);

} // namespace

bool NSApplication::rsIsDarkMode() {
  return platform::Appearance::instance().isDark();
}

ColorManager::ThemeTable ColorManager::loadThemeTable(const QString &path) {
  const auto table = platform::PropertyList::readStringTable(path);
  if (!table)
    return ThemeTable{{QString(), QString()}};
  return *table;
}

const ColorManager::ThemeTable &ColorManager::darkThemeTable() {
  static const ThemeTable table = loadThemeTable(QStringLiteral(":/themes/Dark-Theme.plist"));
  return table;
}

const ColorManager::ThemeTable &ColorManager::lightThemeTable() {
  static const ThemeTable table = loadThemeTable(QStringLiteral(":/themes/Light-Theme.plist"));
  return table;
}

QColor ColorManager::colorFromTable(const ThemeTable &table, const QString &key) {
  return NSColor::initWithHex(table.value(key)); // a missing key parses as no value
}

QColor ColorManager::colorForKey(const QString &key) {
  return colorFromTable(NSApplication::rsIsDarkMode() ? darkThemeTable() : lightThemeTable(), key);
}

void ColorManager::addThemeObserver() {
  QObject::disconnect(themeObserver());
  themeObserver() = QObject::connect(&platform::Appearance::instance(),
                                     &platform::Appearance::changed, qApp, [](bool) {
                                       platform::NotificationCenter::defaultCenter().post(
                                           NSNotification::appAppearanceChanged(), qApp);
                                     });
}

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
QColor ColorManager::colorHighlighter() {
  return themed(QStringLiteral("CANVAS_HIGHLIGHT_COLOR_YELLOW"));
}

QColor ColorManager::colorWatermarkChooseImage() {
  return pair(kWhite, kBlack);
}
QColor ColorManager::colorScreenRecordingButton() {
  return pair(kWhite, kDarkGrey);
}
QColor ColorManager::colorSeperator() {
  return pair(kDarkGrey, kLightGrey);
}
