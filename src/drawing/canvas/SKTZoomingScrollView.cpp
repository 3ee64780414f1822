/*
 * Scales a canvas and keeps a hidden pop-up in step with the zoom. Changes go through setFactor,
 * whether they come from a caller or from a choice in the pop-up: it scales the canvas, selects
 * the matching item and then signals a real change. A canvas set later receives the factor already
 * in force. Apart from zooming, the code paints the corner between the scrollers in the ground
 * colour and places the pop-up over the horizontal scroller after a resize.
 */
#include "drawing/canvas/SKTZoomingScrollView.h"

#include "drawing/DrawingStrings.h"
#include "drawing/SKTDocument.h"
#include "drawing/canvas/RestingScrollBar.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "ui/PlainLooks.h"

#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

SKTZoomingScrollView::SKTZoomingScrollView(QWidget *parent) : QScrollArea(parent) {
  setHorizontalScrollBar(new RestingScrollBar(Qt::Horizontal, this));
  setVerticalScrollBar(new RestingScrollBar(Qt::Vertical, this));
  // The canvas must keep its zoomed size; a resizable widget would be stretched to the viewport.
  setWidgetResizable(false);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  validateFactorPopUpButton();
}

void SKTZoomingScrollView::setDocumentView(SKTGraphicView *canvas) {
  if (canvas_ == canvas)
    return;
  // takeWidget hands the old canvas back undeleted. Calling setWidget alone would delete it.
  if (canvas_)
    takeWidget();
  canvas_ = canvas;
  if (canvas) {
    setWidget(canvas);
    canvas->setZoomFactor(factor_);
  }
}

// Must stay in the same order and of the same length as zoomTitleKeys, since the pop-up pairs them
// by index. The first value is about 0.1000000015 as a double, so a factor of plain 0.1 selects no
// item.
QList<double> SKTZoomingScrollView::zoomFactors() {
  return {double(0.1f), 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 4.0, 8.0, 16.0};
}

QStringList SKTZoomingScrollView::zoomTitleKeys() {
  return {QStringLiteral("10%"),  QStringLiteral("25%"),  QStringLiteral("50%"),
          QStringLiteral("75%"),  QStringLiteral("100%"), QStringLiteral("125%"),
          QStringLiteral("150%"), QStringLiteral("200%"), QStringLiteral("400%"),
          QStringLiteral("800%"), QStringLiteral("1600%")};
}

void SKTZoomingScrollView::setFactor(double factor) {
  // Written as a negation so that NaN is refused too. clipBoundsSize divides by the factor and
  // relies on this.
  if (!(factor > 0))
    return;
  // Compared before the value is overwritten. The signal is left out for an equal factor, which
  // stops two bound controls from calling each other endlessly.
  const bool changed = factor != factor_;
  factor_ = factor;
  if (canvas_)
    canvas_->setZoomFactor(factor);
  selectFactorInPopUp();
  if (changed)
    Q_EMIT factorChanged(factor);
}

QSizeF SKTZoomingScrollView::clipBoundsSize() const {
  // A viewport of 800 by 600 at factor 2 shows 400 by 300 points.
  return QSizeF(viewport()->size()) / factor_;
}

QComboBox *SKTZoomingScrollView::validateFactorPopUpButton() {
  if (factorPopUpButton_)
    return factorPopUpButton_;
  auto *popUp = new QComboBox(this);
  popUp->setObjectName(QStringLiteral("factorPopUpButton"));
  popUp->hide();
  QFont small = popUp->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  popUp->setFont(small);
  const QStringList keys = zoomTitleKeys();
  const QList<double> factors = zoomFactors();
  for (int i = 0; i < keys.size(); ++i)
    popUp->addItem(drawing::localizedString(QStringLiteral("SKTZoomingScrollView"), keys[i]),
                   factors[i]);
  popUp->adjustSize();
  // Stored before the selection is set, because selectFactorInPopUp returns at once without a
  // pop-up.
  factorPopUpButton_ = popUp;
  selectFactorInPopUp();
  // activated comes from the user's choice only, not from setCurrentIndex, so selecting an item in
  // code does not lead back into setFactor.
  connect(popUp, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    if (factorPopUpButton_)
      setFactor(factorPopUpButton_->itemData(index).toDouble());
  });
  return popUp;
}

void SKTZoomingScrollView::selectFactorInPopUp() {
  if (!factorPopUpButton_)
    return;
  // A factor that is not one of the items leaves no item selected.
  factorPopUpButton_->setCurrentIndex(factorPopUpButton_->findData(factor_));
}

void SKTZoomingScrollView::setGroundColor(const QColor &color) {
  if (ground_ == color)
    return;
  ground_ = color;
  ui::setPlainBackground(viewport(), color.isValid() ? QBrush(color) : QBrush());
  update();
}

bool SKTZoomingScrollView::event(QEvent *event) {
  // The base class paints first; the corner drawn below would otherwise be covered.
  const bool handled = QScrollArea::event(event);
  // The corner between the scrollers is the style's, drawn in the window
  // colour: drawn again here on the ground.
  if (event->type() == QEvent::Paint && ground_.isValid()) {
    // Qt places each scroll bar in a container widget. The corner exists only while both
    // containers are visible, and takes its columns from the vertical one and its rows from the
    // horizontal one.
    const QWidget *across = horizontalScrollBar()->parentWidget();
    const QWidget *down = verticalScrollBar()->parentWidget();
    if (across && down && across != this && down != this && across->isVisibleTo(this) &&
        down->isVisibleTo(this)) {
      QStyleOption option;
      option.initFrom(this);
      for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        option.palette.setBrush(role, ground_);
      option.rect = QRect(QPoint(down->x(), across->y()),
                          QPoint(down->geometry().right(), across->geometry().bottom()));
      QPainter painter(this);
      painter.fillRect(option.rect, ground_);
      style()->drawPrimitive(QStyle::PE_PanelScrollAreaCorner, &option, &painter, this);
    }
  }
  return handled;
}

void SKTZoomingScrollView::resizeEvent(QResizeEvent *event) {
  // The base class lays out the scroll bars first, and tile() then reads their new place.
  QScrollArea::resizeEvent(event);
  tile();
}

void SKTZoomingScrollView::tile() {
  QComboBox *popUp = validateFactorPopUpButton();
  const QScrollBar *scroller = horizontalScrollBar();
  // The scroller's own position is relative to its container, so it is mapped to this widget, the
  // pop-up's parent.
  const QPoint origin = scroller->mapTo(this, QPoint(0, 0));
  popUp->setGeometry(origin.x(), origin.y(), popUp->width(), scroller->height());
}
