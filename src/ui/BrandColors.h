#pragma once

#include <QColor>

// Colours written as literals in the shared widgets.
namespace BrandColors {
inline QColor orange() {
  return QColor(232, 78, 19);
}
inline QColor accentPink() {
  return QColor(236, 43, 94);
}
} // namespace BrandColors
