#pragma once

class QPainter;
class QRect;
class QWidget;

// The background of the combined sign-up view and the reset-password view:
// white, with a one-point light-grey line along the top of the header.
namespace HeaderLine {
void paint(QPainter &painter, const QRect &dirty, const QWidget *header);
}
