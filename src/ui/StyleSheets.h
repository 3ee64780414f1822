#pragma once

#include <QString>
#include <QWidget>

namespace ui {

// Sets a widget's style sheet unless it already has that one: a sheet set
// again unchanged still restyles the widget and every child under it.
inline void restyle(QWidget *w, const QString &sheet) {
  if (w->styleSheet() != sheet)
    w->setStyleSheet(sheet);
}

} // namespace ui
