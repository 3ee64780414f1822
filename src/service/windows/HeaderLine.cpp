/*
 * Clears just the dirty area and then draws the line, which is left out when header is null.
 */
#include "service/windows/HeaderLine.h"

#include <QPainter>
#include <QWidget>

namespace HeaderLine {

void paint(QPainter &painter, const QRect &dirty, const QWidget *header) {
  painter.fillRect(dirty, Qt::white);
  if (header)
    painter.fillRect(QRect(0, header->y(), header->width(), 1), QColor(211, 211, 211));
}

} // namespace HeaderLine
