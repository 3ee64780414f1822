#pragma once

#include <QColor>

#include <functional>

namespace drawing {

// The two theme colours the graphics paint with. They follow the dark or
// light appearance, so they are asked for at every drawing. The application
// installs providers backed by its theme colours at start-up; until then
// the light theme's values are used.
namespace DrawingTheme {

QColor canvasBackgroundGray(); // the eraser's colour
QColor highlighter();          // the highlighter's colour

void setCanvasBackgroundGrayProvider(std::function<QColor()> provider);
void setHighlighterProvider(std::function<QColor()> provider);

} // namespace DrawingTheme
} // namespace drawing
