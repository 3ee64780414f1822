#pragma once

#include <QBrush>
#include <QColor>

class QWidget;

namespace ui {

// Looks that need no style sheet: a widget that has one, and every widget
// under it, is drawn by the style-sheet style, which parses, matches and
// keeps rules for each of them. Where a sheet would only give a widget a
// background or its words a colour and a size, the palette and the font
// give the same pixels.

// The widget filled with `brush` under what it draws (as a sheet's
// "background:" fills it); its palette, and its children's, stay as they are.
void setPlainBackground(QWidget *w, const QBrush &brush);

// The widget's words in `color`, and `pixelSize` pixels high when given
// (as a sheet's "color:" and "font-size: ..px").
void setPlainText(QWidget *w, const QColor &color, int pixelSize = 0);

} // namespace ui
