#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The look the video-site windows share: a light grey title bar with the
// window's title and a close button over a white body, the accent colour,
// and buttons titled in black.
namespace VideoSiteLook {

QColor titleBarColor(); // grey 0.91015625
QColor accentColor();   // RGB 232, 78, 19

// A title bar for `window`: fills *title and *close.
QWidget *makeTitleBar(QWidget *window, const QString &text, QLabel **title, QPushButton **close);
void paintBackground(QWidget *view, const QColor &color);
// The button keeps its title, drawn in the colour, centred.
void setButtonTitleFor_toString_withColor(QPushButton *button, const QString &title,
                                          const QColor &color);

} // namespace VideoSiteLook
