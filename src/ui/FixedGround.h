#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace ui {

// Words, fields and buttons for a ground that does not follow the
// appearance (a white window in the dark appearance too): the light
// palette on a light ground, the dark one on a dark ground, with the
// ground as its window colour.
QPalette paletteForGround(const QColor &ground);

// Holds paletteForGround(ground) on w and everything inside it, for a w
// that draws its ground itself (a style sheet, its paintEvent). Held: later
// changes of the application's palette (an appearance flip) do not reach
// w, so its words stay readable on its ground. Call it before children
// copy their palette. Parts inside w with a ground of their own hold their
// own.
void holdGroundInk(QWidget *w, const QColor &ground);
// The same, and w's ground is painted in that colour.
void holdGround(QWidget *w, const QColor &ground);

// Contrast ratio of two opaque colours, 1 (none) to 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);

// The palette with selected words (Highlight under HighlightedText, in
// every group) standing out by at least 4.5:1: a highlight too close to its
// words is darkened, or lightened under dark words, keeping its hue.
// Qt's own highlight and the brand's orange under white stay below that.
QPalette withReadableSelection(QPalette palette);

} // namespace ui
