/*
 * Scrolls or centres one document widget inside the viewport. Resizes of the view or the document
 * go to centerDocument, and scroll bar moves go to scrollToPoint; both pass through
 * constrainScrollPoint, which limits the origin and records lookingAt_, and then apply, which
 * moves the widget and sets the bars. lookingAt_ carries the middle point from one resize to the
 * next.
 */
#include "ui/IACenteringClipView.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {
std::function<bool()> &isVideoProvider() {
  static std::function<bool()> provider;
  return provider;
}
} // namespace

IACenteringClipView::IACenteringClipView(QWidget *parent) : QAbstractScrollArea(parent) {
  viewport()->setAutoFillBackground(false);
}

void IACenteringClipView::setIsVideoProvider(std::function<bool()> provider) {
  isVideoProvider() = std::move(provider);
}

QColor IACenteringClipView::backdropColour() {
  // Asked anew at each call; with no provider registered the backdrop is grey.
  const auto &provider = isVideoProvider();
  return provider && provider() ? QColor(Qt::black) : QColor(209, 209, 209);
}

void IACenteringClipView::setDocumentView(QWidget *document) {
  if (document_)
    document_->removeEventFilter(this);
  document_ = document;
  if (document_) {
    document_->setParent(viewport());
    document_->installEventFilter(this);
    // Needed because setParent hides a widget.
    document_->show();
  }
  centerDocument();
}

QSizeF IACenteringClipView::documentSize() const {
  return document_ ? QSizeF(document_->size()) : QSizeF(0, 0);
}

QSizeF IACenteringClipView::viewSize() const {
  return QSizeF(viewport()->size());
}

QPointF IACenteringClipView::constrain(const QPointF &p, const QSizeF &d, const QSizeF &v,
                                       QPointF *lookingAt) {
  const auto axis = [](double proposed, double doc, double view) {
    // The first branch also keeps clamp's upper bound from going negative. A document of 100 in a
    // view of 300 gives -100; one of 1000 with 900 proposed gives 700, and lookingAt becomes (700
    // + 150) / 1000 = 0.85.
    const double o = view > doc ? (doc - view) / 2 : std::clamp(proposed, 0.0, doc - view);
    return std::round(o); // halves away from zero
  };
  const QPointF o(axis(p.x(), d.width(), v.width()), axis(p.y(), d.height(), v.height()));
  if (lookingAt) {
    // An empty document has no point to look at: keep the last one.
    if (d.width() > 0)
      lookingAt->setX((o.x() + v.width() / 2) / d.width());
    if (d.height() > 0)
      lookingAt->setY((o.y() + v.height() / 2) / d.height());
  }
  return o;
}

QPointF IACenteringClipView::constrainScrollPoint(const QPointF &proposed) {
  return constrain(proposed, documentSize(), viewSize(), &lookingAt_);
}

void IACenteringClipView::centerDocument() {
  const QSizeF d = documentSize();
  const QSizeF v = viewSize();
  // Turns the stored fraction back into an origin: at 0.85, a document grown from 1000 to 2000 in
  // a view of 300 gives 1700 - 150 = 1550. The initial fraction 0 gives a negative target, which
  // is clamped to 0, the top left.
  const QPointF target(d.width() < v.width() ? (d.width() - v.width()) / 2
                                             : d.width() * lookingAt_.x() - v.width() / 2,
                       d.height() < v.height() ? (d.height() - v.height()) / 2
                                               : d.height() * lookingAt_.y() - v.height() / 2);
  apply(constrainScrollPoint(target));
  viewport()->update();
}

void IACenteringClipView::scrollToPoint(const QPointF &proposed) {
  apply(constrainScrollPoint(proposed));
}

void IACenteringClipView::apply(const QPointF &origin) {
  origin_ = origin;
  // The child moves against the origin: -100 places it 100 points into the viewport.
  if (document_)
    document_->move(-int(origin.x()), -int(origin.y()));
  // The scroll bars follow the new position.
  applying_ = true;
  const QSizeF d = documentSize();
  const QSizeF v = viewSize();
  horizontalScrollBar()->setRange(0, std::max(0, int(d.width() - v.width())));
  horizontalScrollBar()->setPageStep(int(v.width()));
  // A centring origin is negative, which the bar shows as 0.
  horizontalScrollBar()->setValue(std::max(0, int(origin.x())));
  verticalScrollBar()->setRange(0, std::max(0, int(d.height() - v.height())));
  verticalScrollBar()->setPageStep(int(v.height()));
  verticalScrollBar()->setValue(std::max(0, int(origin.y())));
  applying_ = false;
}

bool IACenteringClipView::eventFilter(QObject *watched, QEvent *event) {
  if (watched == document_ && event->type() == QEvent::Resize) {
    // Keep the same document point in the middle while it changes size.
    centerDocument();
  }
  // The event is only observed, so the document still handles its own resize.
  return QAbstractScrollArea::eventFilter(watched, event);
}

void IACenteringClipView::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  centerDocument();
}

void IACenteringClipView::scrollContentsBy(int, int) {
  // Setting a bar in apply calls back here; without this return, a half-updated pair of bar values
  // would be scrolled to.
  if (applying_)
    return;
  // A centred axis reads 0 from its bar, and constrain restores its negative origin.
  scrollToPoint(QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

void IACenteringClipView::paintEvent(QPaintEvent *event) {
  // A scroll area's content is painted on the viewport, not on the widget itself.
  QPainter p(viewport());
  p.fillRect(event->rect(), backdropColour());
}
