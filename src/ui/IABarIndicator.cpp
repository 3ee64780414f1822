/*
 * Paints a progress bar from a fraction, a posting status and an optional fixed text.
 * setProgressValue schedules a redraw, and paintEvent then takes its text, border and fill from
 * the three query methods, so these decide what is seen.
 */
#include "ui/IABarIndicator.h"

#include "ui/BrandColors.h"
#include "ui/NSColor.h"

#include <QLinearGradient>
#include <QPainter>

IABarIndicator::IABarIndicator(QWidget *parent) : QWidget(parent) {}

void IABarIndicator::setProgressValue(float fraction) {
  progress_ = fraction;
  update();
}

QString IABarIndicator::statusText() const {
  if (!textNeeded_)
    return {};
  // A null test, not an empty one: a non-null empty string still replaces the status text.
  if (!fixedText_.isNull())
    return fixedText_;
  if (progress_ <= 0)
    return QStringLiteral("Waiting...");
  if (progress_ == 1.0f)
    return postingStatus_ == 0 ? QStringLiteral("Uploaded") : QStringLiteral("Failed");
  // Rounded to a whole percent, so 0.42 gives "42%" and 0.999 already gives "100%", as "Uploaded"
  // needs exactly 1.
  return QString::asprintf("%.0f%%", double(progress_) * 100.0);
}

bool IABarIndicator::drawsBorder() const {
  if (textNeeded_ && !fixedText_.isNull())
    return true;
  if (textNeeded_ && progress_ == 1.0f)
    return false; // the finished bar is plain white
  return progress_ > 0;
}

QRectF IABarIndicator::filledRect(const QRectF &bounds) const {
  return QRectF(0, 0, double(progress_) * bounds.width(), bounds.height());
}

void IABarIndicator::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const QRectF r = rect();
  p.fillRect(r, Qt::white);

  const QRectF filled = filledRect(r);
  QLinearGradient gradient(filled.topLeft(), filled.topRight());
  gradient.setColorAt(0, NSColor::lighterColor(BrandColors::orange()));
  gradient.setColorAt(1, BrandColors::orange());
  p.fillRect(filled, gradient);

  if (textNeeded_) {
    const QString text = statusText();
    if (!fixedText_.isNull()) {
      QFont f = font();
      f.setPointSizeF(17);
      p.setFont(f);
      p.setPen(Qt::black);
      p.drawText(r, Qt::AlignCenter, text);
    } else if (progress_ > 0) {
      // Covers the finished gradient before the text is drawn on it.
      if (progress_ == 1.0f)
        p.fillRect(filled, Qt::white);
      p.setPen(QColor(150, 150, 150));
      // Right-aligned in the filled part, so the percentage travels with its edge.
      p.drawText(filled, Qt::AlignRight | Qt::AlignTop, text);
    } else {
      p.setPen(QColor(150, 150, 150));
      p.drawText(r, Qt::AlignRight | Qt::AlignTop, text);
    }
  }

  if (drawsBorder()) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards keeps the one-pixel outline inside the widget.
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
  }
}
