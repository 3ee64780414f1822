#pragma once

#include <QColor>

#include <functional>

namespace drawing {

// The two theme colours the graphics paint with. They follow the dark or
// light appearance, so they are asked for at every drawing; by default they
// come from the theme colours (ColorManager). A provider may replace either,
// and an empty provider restores the theme colour.
namespace DrawingTheme {

QColor canvasBackgroundGray(); // the eraser's colour
QColor highlighter();          // the highlighter's colour

void setCanvasBackgroundGrayProvider(std::function<QColor()> provider);
void setHighlighterProvider(std::function<QColor()> provider);

} // namespace DrawingTheme
} // namespace drawing
