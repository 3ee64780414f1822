/*
 * Builds one cell of the annotation list and reports what the user does with it. The thumbnail
 * sits above a strip holding the time text and the delete button, and paintEvent draws a frame
 * around them in border_. Hover and selection both write that colour, with selected_ deciding what
 * remains when the pointer leaves. Clicks go out as a signal and deletions through the delegate,
 * both carrying graphicIndex, so whoever fills the cell must keep that index in step with the
 * list.
 */
#include "output/video/VideoAnnotationCollectionViewItem.h"

#include "ui/BrandColors.h"
#include "ui/FixedGround.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace output::video {

namespace {
constexpr int kThumbWidth = 200;
constexpr int kThumbHeight = 112;
} // namespace

VideoAnnotationCollectionViewItem::VideoAnnotationCollectionViewItem(QWidget *parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_Hover);
  ui::holdGround(this, Qt::white);

  imgView_ = new QLabel(this);
  imgView_->setFixedSize(kThumbWidth, kThumbHeight);
  imgView_->setAlignment(Qt::AlignCenter);

  viewTimer_ = new QWidget(this);
  // A plain child widget does not paint its palette's window colour unless this is set.
  viewTimer_->setAutoFillBackground(true);
  QPalette strip = viewTimer_->palette();
  strip.setColor(QPalette::Window, Qt::darkGray);
  viewTimer_->setPalette(strip);
  lblTimer_ = new QLabel(viewTimer_);
  lblTimer_->setStyleSheet(QStringLiteral("color: white;"));
  btnDelete_ = new QPushButton(viewTimer_);
  btnDelete_->setFlat(true);
  btnDelete_->setFixedSize(22, 22);
  btnDelete_->setToolTip(QStringLiteral("Delete"));
  // Done before the icon below is drawn from a font glyph.
  FontManager::registerFonts();
  const QImage trash = FontManager::
      fontAwesomeIconWithName_textColor_size_style_backgroundColor_borderWidth_borderColor(
          FontName::delete_(), Qt::white, QSizeF(15, 15), FontSelection::ByStylePrefix,
          Qt::transparent, 0, Qt::transparent);
  btnDelete_->setIcon(QIcon(QPixmap::fromImage(trash)));
  btnDelete_->setIconSize(QSize(15, 15));
  connect(btnDelete_, &QPushButton::clicked, this,
          &VideoAnnotationCollectionViewItem::btnDeleteDidClicked);

  auto *stripLayout = new QHBoxLayout(viewTimer_);
  stripLayout->setContentsMargins(6, 2, 2, 2);
  stripLayout->addWidget(lblTimer_);
  // The stretch takes the spare width and keeps the delete button at the right end.
  stripLayout->addStretch();
  stripLayout->addWidget(btnDelete_);

  auto *layout = new QVBoxLayout(this);
  // Leaves a 2 pixel rim for the 1.5 pixel border, which the children would otherwise cover. The
  // fixed width below adds the same 2 pixels on both sides, giving 204.
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(0);
  layout->addWidget(imgView_);
  layout->addWidget(viewTimer_);
  setFixedWidth(kThumbWidth + 4);
}

void VideoAnnotationCollectionViewItem::setTimerText(const QString &text) {
  lblTimer_->setText(text);
}

QString VideoAnnotationCollectionViewItem::timerText() const {
  return lblTimer_->text();
}

void VideoAnnotationCollectionViewItem::setThumbnail(const QImage &image) {
  // A null image empties the picture, so a reused cell does not keep an old thumbnail.
  if (image.isNull()) {
    imgView_->clear();
    return;
  }
  // The proportions are kept: a 400 by 400 image becomes 112 by 112, centred in the 200 by 112
  // label.
  imgView_->setPixmap(QPixmap::fromImage(
      image.scaled(imgView_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void VideoAnnotationCollectionViewItem::setIsCellSelected(bool selected) {
  selected_ = selected;
  setBorder(selected ? BrandColors::orange() : QColor(Qt::black));
}

void VideoAnnotationCollectionViewItem::setBorder(const QColor &color) {
  border_ = color;
  update();
}

void VideoAnnotationCollectionViewItem::btnDeleteDidClicked() {
  // The cell does not remove itself; the delegate decides what happens to the graphic and the
  // list.
  if (delegate)
    delegate->deleteGraphic(graphicIndex);
}

void VideoAnnotationCollectionViewItem::mouseEntered() {
  setBorder(BrandColors::orange());
}

void VideoAnnotationCollectionViewItem::mouseExited() {
  // A selected cell stays orange after the pointer leaves.
  setBorder(selected_ ? BrandColors::orange() : QColor(Qt::black));
}

void VideoAnnotationCollectionViewItem::enterEvent(QEnterEvent *) {
  mouseEntered();
}

void VideoAnnotationCollectionViewItem::leaveEvent(QEvent *) {
  mouseExited();
}

void VideoAnnotationCollectionViewItem::mouseReleaseEvent(QMouseEvent *event) {
  // A release outside the cell does not count, so the user can back out of a click by dragging
  // away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    Q_EMIT clicked(graphicIndex);
}

void VideoAnnotationCollectionViewItem::paintEvent(QPaintEvent *event) {
  QWidget::paintEvent(event);
  QPainter p(this);
  QPen pen(border_, 1.5);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Inset by half the pen width, which keeps the whole stroke inside the cell.
  p.drawRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
}

} // namespace output::video
