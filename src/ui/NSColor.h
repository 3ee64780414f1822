#pragma once

#include <QColor>
#include <QString>

// Colour operations of the program, as free functions.
namespace NSColor {

// Parses a theme colour value: "#" and exactly eight characters read as one
// hexadecimal number RRGGBBAA (its leading hexadecimal digits, either case,
// up to the first other character). Anything else (null, no "#", another
// length, no digit to read) gives the fallback grey 131/255, alpha 1.
QColor initWithHex(const QString &value);
QColor fallbackGrey();

// Same hue, brightness and alpha; saturation lowered by 0.6 (not below 0).
QColor lighterColor(const QColor &color);
// Same hue, saturation and alpha; brightness times 0.75.
QColor darkerColor(const QColor &color);
// (1 - red, 1 - green, 1 - blue), same alpha.
QColor inverseColor(const QColor &color);

} // namespace NSColor
