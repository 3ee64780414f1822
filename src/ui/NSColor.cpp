/*
 * Reads RRGGBBAA text into colours and derives lighter, darker and inverse ones, each by
 * converting to the colour model it changes and carrying alpha over.
 */
#include "ui/NSColor.h"

#include <algorithm>

namespace NSColor {

QColor fallbackGrey() {
  return QColor(131, 131, 131, 255);
}

QColor initWithHex(const QString &value) {
  if (value.size() != 9 || value.at(0) != QLatin1Char('#'))
    return fallbackGrey();
  quint32 number = 0;
  int digits = 0;
  for (int i = 1; i < value.size(); ++i) {
    const char16_t c = value.at(i).unicode();
    int digit = -1;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    if (digit < 0)
      break;
    // Digits shift in from the right: "#ff8000ff" gives 255, 128, 0 with alpha 255, while
    // "#12zzzzzz" stops at 0x12 and gives black with alpha 18.
    number = (number << 4) | quint32(digit);
    ++digits;
  }
  if (digits == 0)
    return fallbackGrey();
  return QColor(int((number >> 24) & 0xff), int((number >> 16) & 0xff), int((number >> 8) & 0xff),
                int(number & 0xff));
}

QColor lighterColor(const QColor &color) {
  const QColor hsv = color.toHsv();
  // Saturation 0.9 becomes 0.3, while 0.5 stops at 0, since fromHsvF() accepts no negative
  // saturation.
  return QColor::fromHsvF(hsv.hsvHueF(), std::max(0.0f, hsv.hsvSaturationF() - 0.6f), hsv.valueF(),
                          hsv.alphaF());
}

QColor darkerColor(const QColor &color) {
  const QColor hsv = color.toHsv();
  return QColor::fromHsvF(hsv.hsvHueF(), hsv.hsvSaturationF(), hsv.valueF() * 0.75f, hsv.alphaF());
}

QColor inverseColor(const QColor &color) {
  const QColor rgb = color.toRgb();
  return QColor::fromRgbF(1.0f - rgb.redF(), 1.0f - rgb.greenF(), 1.0f - rgb.blueF(), rgb.alphaF());
}

} // namespace NSColor
