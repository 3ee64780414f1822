#pragma once

#include "ui/UiNames.h"

#include <QColor>
#include <QMap>
#include <QPalette>
#include <QString>

// Theme colours. Twenty-one colours come from the dark or the light theme
// table (":/themes/Dark-Theme.plist", ":/themes/Light-Theme.plist"), chosen
// by the appearance in force at the call; three are fixed dark/light pairs.
// Nothing is cached but the tables, so callers re-ask for their colours
// when "appAppearanceChanged" arrives.
class ColorManager {
public:
  using ThemeTable = QMap<QString, QString>;

  static QColor colorMenuIcon();
  static QColor colorMenuIconDeselect();
  static QColor colorMenuFontDeselect();
  static QColor colorCanvasIcon();
  static QColor colorCanvasIconSelection();
  static QColor colorCanvasToolSaveGray();
  static QColor colorCanvasToolSaveGreen();
  static QColor colorCanvasToolUndoRedo();
  static QColor colorcanvasToolBackgroundSelectionHover();
  static QColor colorcanvasToolBackgroundSelection();
  static QColor colorCanvasIconSelectionBorder();
  static QColor colorGalleryIconDeSelect();
  static QColor colorGalleryTableBackground();
  static QColor colorGalleryVirusViewBackground();
  static QColor colorGalleryLoadingBackground();
  static QColor colorGalleryVirusAlert();
  static QColor colorRecordingViewBackground();
  static QColor colorCanvasBackgroundColorGray();
  static QColor colorHighlighter();
  // The editor's toolbar and footer, and the words on them: they change
  // with the theme together with the toolbar's glyphs.
  static QColor colorCanvasToolbarBackground();
  static QColor colorCanvasToolbarText();

  // Fixed pairs: dark appearance / light appearance.
  static QColor colorWatermarkChooseImage();  // white / black
  static QColor colorScreenRecordingButton(); // white / dark grey
  static QColor colorSeperator();             // dark grey / light grey

  // The themed colour for key in the current appearance; never invalid.
  static QColor colorForKey(const QString &key);

  // Starts posting "appAppearanceChanged" (object: the application) on the
  // default notification centre once per appearance flip. Nothing is posted
  // at installation; a second call replaces the first observation. From
  // then on the widgets' palette follows the appearance too
  // (matchPaletteToAppearance), before the notification goes out.
  static void addThemeObserver();

  // Makes the application's palette as dark or light as the appearance:
  // the desktop's own palette when it already is, else darkPalette() or
  // the style's standard light palette. Nothing without a QApplication.
  static void matchPaletteToAppearance();
  static QPalette darkPalette();

  // The tables, read once per process on first use.
  static const ThemeTable &darkThemeTable();
  static const ThemeTable &lightThemeTable();

  // A theme file: a property list whose root dictionary holds only text.
  // Missing, unreadable or holding any non-text entry: the one-entry table
  // {"": ""}, in which every lookup misses.
  static ThemeTable loadThemeTable(const QString &path);
  static QColor colorFromTable(const ThemeTable &table, const QString &key);
};

namespace NSApplication {
// Whether the application shows the dark appearance.
bool rsIsDarkMode();
} // namespace NSApplication

namespace NSNotification {
inline QString appAppearanceChanged() {
  return QString::fromLatin1(UiNames::kAppAppearanceChanged);
}
} // namespace NSNotification
