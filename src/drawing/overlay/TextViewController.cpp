/*
 * Builds the overlay's text box, a QTextEdit laid over a white rounded box that the widget paints
 * itself. ShapeView supplies dragging and hover notices, and the overrides here take the keyboard
 * focus away when a drag starts or the pointer leaves. The controller creates the view and then
 * becomes its child, so deleting the view deletes both.
 */
#include "drawing/overlay/TextViewController.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTextEdit>

#include <cmath>

namespace DrawingOverlay {

Textview::Textview(QWidget *parent) : ShapeView(parent) {
  iTextView = new QTextEdit(this);
  iTextView->setFrameStyle(0);
  // The editor has to be see-through, or its own background would cover the box drawn in
  // paintEvent.
  iTextView->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
  iSelectionView = new QWidget(this);
  iSelectionView->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette palette = iSelectionView->palette();
  palette.setColor(QPalette::Window, Qt::red);
  iSelectionView->setPalette(palette);
  iSelectionView->setAutoFillBackground(true);
  iSelectionView->hide(); // the text box never shows it
}

void Textview::SetBorderColor_BorderWidth(const QColor &color, double width) {
  iBorderColor = color;
  iWidth = width;
  iTextView->setFocus();
  iTextView->setTextColor(color);
  iTextView->setFont(QFont(QStringLiteral("Arial"), 22));
  iTextView->setCurrentFont(QFont(QStringLiteral("Arial"), 22));
  update();
}

void Textview::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(iWidth / 2, iWidth / 2, -iWidth / 2, -iWidth / 2);
  // A pen of width 0 still draws a one-pixel line in Qt, so no border needs NoPen.
  painter.setPen(iWidth > 0 ? QPen(iBorderColor, iWidth) : QPen(Qt::NoPen));
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(r, 10, 10);
}

void Textview::resizeEvent(QResizeEvent *) {
  // The inset keeps the editor off the border: a width of 2.5 rounds up to 3 and gives 7.
  const int inset = int(std::ceil(iWidth)) + 4;
  iTextView->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
  iSelectionView->setGeometry(rect());
}

void Textview::hoverExited() {
  iTextView->clearFocus();
}

void Textview::dragStarted() {
  iTextView->clearFocus();
}

TextViewController::TextViewController(QWidget *parent) : QObject(nullptr) {
  view_ = new Textview(parent);
  // The view does not exist when the QObject base is constructed, so the parent is set afterwards.
  setParent(view_);
}

} // namespace DrawingOverlay
