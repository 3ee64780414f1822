/*
 * Shows one image cell and reports clicks on it, leaving its owner to decide what gets selected.
 * Hovering changes only the border, and leaving the cell restores the colour that the selected
 * flag calls for. Border changes go through setBorder, which keeps the colour and the style sheet
 * in step.
 */
#include "drawing/watermark/WatermarkCollectionViewItem.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

WatermarkCollectionViewItem::WatermarkCollectionViewItem(QWidget *parent) : QFrame(parent) {
  // The name must equal the one in setBorder's "#" selector, or the border rule matches nothing.
  setObjectName(QString::fromLatin1(identifier));
  setFixedSize(120, 90);
  setAttribute(Qt::WA_Hover);
  imgWatermark = new QLabel(this);
  imgWatermark->setAlignment(Qt::AlignCenter);
  imgWatermark->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(imgWatermark);
  setBorder(Qt::black);
}

const QColor &WatermarkCollectionViewItem::orangeColor() {
  static const QColor orange(232, 78, 19);
  return orange;
}

void WatermarkCollectionViewItem::setIsCellSelected(bool selected) {
  isCellSelected_ = selected;
  setBorder(selected ? orangeColor() : QColor(Qt::black));
}

void WatermarkCollectionViewItem::setWatermarkImage(const QImage &image) {
  if (image.isNull())
    return; // a watermark that cannot be loaded leaves the cell as it was
  // The 120 by 90 cell leaves 108 by 78 for the image, so a 1000 by 500 one is scaled to 108 by
  // 54.
  const QSize room = size() - QSize(12, 12);
  imgWatermark->setPixmap(
      QPixmap::fromImage(image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void WatermarkCollectionViewItem::setBorder(const QColor &color) {
  borderColor_ = color;
  setStyleSheet(QStringLiteral("#%1 { background: white; border: 1.5px solid %2; }")
                    .arg(QString::fromLatin1(identifier), color.name()));
}

void WatermarkCollectionViewItem::enterEvent(QEnterEvent *) {
  setBorder(orangeColor());
}

void WatermarkCollectionViewItem::leaveEvent(QEvent *) {
  setBorder(isCellSelected_ ? orangeColor() : QColor(Qt::black));
}

void WatermarkCollectionViewItem::mouseReleaseEvent(QMouseEvent *event) {
  // Releasing outside the cell cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    Q_EMIT clicked();
}
