#pragma once

#include <QColor>
#include <QString>

class QPushButton;

// The link look of the account windows: a flat button whose title is drawn
// underlined in the link colour, in the font of "Font_Lucida_Grande".
namespace LinkStyle {

inline QColor linkColor() {
  return QColor(209, 82, 44);
}

// 13 pt centred for a window's main link, 10 pt for secondary links.
void apply(QPushButton *button, const QString &title, int pointSize, bool centred);

} // namespace LinkStyle
