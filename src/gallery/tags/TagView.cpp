/*
 * Draws one chip and derives its size from its text, font and delete button. Each setter that
 * affects the width goes back through setupWithText(), which resizes the chip, so an owner has to
 * lay out its row again afterwards. The label holds the only copy of the text. A click on the
 * button just emits deleteClicked; removing the chip is up to the receiver.
 */
#include "gallery/tags/TagView.h"

#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <cmath>

TagView::TagView(QWidget *parent) : QWidget(parent) {
  textFont_ = font();
  textFont_.setPixelSize(12);
  label_ = new QLabel(this);
  label_->setAlignment(Qt::AlignCenter);
  label_->setFont(textFont_);
  button_ = new QToolButton(this);
  button_->setAutoRaise(true);
  button_->setToolTip(tr("Remove tag"));
  button_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  const QImage icon =
      FontManager::icon(FontName::imageCancel(), QColor(Qt::lightGray), QSizeF(16, 16));
  if (!icon.isNull())
    button_->setIcon(QPixmap::fromImage(icon));
  else
    button_->setText(QStringLiteral("x"));
  button_->setIconSize(QSize(12, 12));
  button_->hide();
  connect(button_, &QToolButton::clicked, this, [this] { emit deleteClicked(this); });
  // Puts the default colour into the label's style sheet, which nothing else does until a caller
  // sets a colour.
  setTextColor(textColor_);
  setupWithText(QString());
}

QSizeF TagView::widthOfString_withFont(const QString &text, const QFont &font) {
  const QFontMetricsF fm(font);
  return {fm.horizontalAdvance(text), fm.height()};
}

void TagView::setupWithText(const QString &text) {
  label_->setText(text);
  const double w = widthOfString_withFont(text, textFont_).width();
  button_->setVisible(needDeleteButton_);
  // The 32 is 10 for the label's padding, 16 for the button and 6 free at the right. A text 37.4
  // wide gives a chip of 70 with a label of 48 and the button from 48 to 64; without the button
  // the chip is 48, all label.
  const double p = needDeleteButton_ ? 32 : 10;
  const int chipWidth = int(std::ceil(float(p + w)));
  resize(chipWidth, 24);
  const int labelWidth = int(std::ceil(w + 10));
  label_->setGeometry(0, 3, labelWidth, 18);
  if (needDeleteButton_)
    button_->setGeometry(labelWidth, 4, 16, 16);
  update();
}

QString TagView::tagText() const {
  return label_->text();
}

void TagView::setTextFont(const QFont &font) {
  textFont_ = font;
  label_->setFont(font);
  setupWithText(tagText());
}

void TagView::setTextColor(const QColor &color) {
  textColor_ = color;
  // A style sheet, so a window's own sheet cannot recolour the chips.
  label_->setStyleSheet(
      QStringLiteral("QLabel { color: %1; background: transparent; }").arg(color.name()));
}

void TagView::setTagColor(const QColor &color) {
  tagColor_ = color;
  update();
}

void TagView::setNeedDeleteButton(bool need) {
  needDeleteButton_ = need;
  setupWithText(tagText());
}

void TagView::paintEvent(QPaintEvent *) {
  // An invalid colour leaves the chip without a background, so the parent shows through.
  if (!tagColor_.isValid())
    return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 3, 3);
  p.fillPath(path, tagColor_);
}
