#pragma once

#include <QColor>
#include <QImage>
#include <QMap>
#include <QRawFont>
#include <QSizeF>
#include <QString>

#include <optional>

// How an icon request picks its font.
enum class FontSelection : int {
  ByStylePrefix = 0, // by the class string's style prefix (every caller)
  RegularOnly = 1,   // brands or regular only
};

enum class FontStyleSetting : int { Brands = 0, Light = 1, Regular = 2, Solid = 3 };

// Icon images drawn from the Font Awesome 5 fonts by class string
// ("far fa-paste", see FontName). The code points come from the resource
// ":/icons/FontAwesomeUnicode.plist".
//
// Only the Free fonts ship (":/fonts/fa-brands-400.ttf", fa-regular-400,
// fa-solid-900): a light ("fal") request is drawn from the regular font,
// and a glyph that the chosen text font lacks is drawn from the other Free
// text font (regular <-> solid).
class FontManager {
public:
  // Registers the icon fonts with the process, in order brands, regular,
  // solid; the first font that cannot be read or made stops the rest.
  // Answers whether all were registered. Called once at launch, before the
  // theme observer is installed. Main thread.
  static bool registerFonts();
  static void loadFonts() { registerFonts(); }

  // The icon as an image sized to the glyph: the requested size only sets
  // the font size (the smaller of width / 1.20571429 and height). An
  // unknown class string or a missing font gives a null image. borderWidth
  // above 0 outlines the glyph in borderColor.
  static QImage
  fontAwesomeIconWithName_textColor_size_style_backgroundColor_borderWidth_borderColor(
      const QString &name, const QColor &textColor, const QSizeF &size, FontSelection style,
      const QColor &backgroundColor, double borderWidth, const QColor &borderColor);

  // (Icons already drawn come from a small cache of them.)

  // Shorthand for the common call: style 0, clear background, no border.
  static QImage icon(const QString &name, const QColor &color, const QSizeF &size);

  // PostScript name for a class string by the style prefix, searched
  // anywhere in the string: "fab" brands, "fal" light, "far" regular, "fas"
  // solid, else "FontAwesome".
  static QString iconFontNameForClass(const QString &classString);
  // "fab" brands, anything else regular.
  static QString iconFontNameForClassRegularOnly(const QString &classString);
  // The glyph text for a class string, or nullopt when the table has none.
  static std::optional<QString> iconGlyphForClass(const QString &classString);
  // The registered face an icon is drawn from, at that pixel size: the first
  // Free face of the font the class string picks that has its glyph; an
  // invalid font when none has it (the icon is then an empty image).
  static QRawFont iconFace(const QString &classString, FontSelection style, double pixelSize);

  static constexpr double kFontAspect = 1.20571429;
  static double fontSizeForRequestedSize(const QSizeF &size);
  // The stroke width of the original text system, in percent of the font
  // size; negative means fill and outline.
  static double strokeWidthFor(double borderWidth, double fontSize);

  // The code-point table file: a property list of class string -> hex text.
  // Missing, unreadable or any non-text entry: {"": ""}.
  static QMap<QString, QString> loadCodePointTable(const QString &path);
  static const QMap<QString, QString> &iconCodePointTable();

  // An empty 50 x 50 image (kept for callers of the original interface).
  static QImage imageSelection();

private:
  static QImage drawIcon(const QString &name, const QColor &textColor, const QSizeF &size,
                         FontSelection style, const QColor &backgroundColor, double borderWidth,
                         const QColor &borderColor);
};
