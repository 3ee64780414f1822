#pragma once

#include <QColor>

namespace recording::colors {
// The brand orange of the region frame, the film strips and the start buttons.
inline QColor orange() {
  return QColor(232, 78, 19);
}
// The webcam window's background.
inline QColor camWindowBackground() {
  return QColor(229, 103, 53);
}
} // namespace recording::colors
