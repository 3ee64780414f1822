/*
 * Shows upload progress from notifications in a framed panel and wraps that panel in a floating
 * window. The percentage is read in the notification callback, passed to the main thread, stored
 * there and painted at once. A click on the cancel button travels outwards only as a signal, from
 * the view through the window to the owner.
 */
#include "ui/ProgressIndicatorView.h"

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "ui/BrandColors.h"
#include "ui/UiNames.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ProgressIndicatorView::ProgressIndicatorView(QWidget *parent) : QWidget(parent) {
  label_ = new QLabel(QStringLiteral("Your upload is in progress - Please wait"), this);
  cancel_ = new QPushButton(this);
  cancel_->setIcon(QIcon(QStringLiteral(":/images/cancel_upload.svg")));
  cancel_->setIconSize(QSize(20, 20));
  cancel_->setFlat(true);
  cancel_->setToolTip(QStringLiteral("Cancel"));
  // An empty widget that reserves the bar's place in the layout; paintEvent() draws the bar on the
  // parent at this widget's geometry.
  progressArea_ = new QWidget(this);
  progressArea_->setFixedHeight(8);
  progressArea_->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto *top = new QHBoxLayout;
  top->addWidget(label_, 1);
  top->addWidget(cancel_);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 10, 14, 14);
  layout->addLayout(top);
  layout->addWidget(progressArea_);

  connect(cancel_, &QPushButton::clicked, this, &ProgressIndicatorView::CancelUpload);
  platform::NotificationCenter::defaultCenter().addObserver(
      this, UiNames::kUploadPercentage,
      [this](const platform::Notification &n) { UpdatePercenteage(n); });
}

ProgressIndicatorView::~ProgressIndicatorView() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void ProgressIndicatorView::UpdatePercenteage(const platform::Notification &notification) {
  const QVariant value = notification.userInfo.value(QStringLiteral("PERCENTAGE"));
  // A notification without a percentage leaves the bar as it is.
  if (!value.isValid())
    return;
  const int percent = value.toInt();
  // Upload progress may be posted from a network thread.
  QPointer<ProgressIndicatorView> self(this);
  // The view may be deleted before this runs, so the lambda holds a guarded pointer and its own
  // copy of the number.
  platform::dispatchMain([self, percent] {
    if (self)
      self->SetPercenteageUpload(percent);
  });
}

void ProgressIndicatorView::SetPercenteageUpload(int percent) {
  current_ = percent;
  repaint();
}

void ProgressIndicatorView::CancelUpload() {
  Q_EMIT cancelRequested();
}

QRectF ProgressIndicatorView::barRect() const {
  const QRectF area = progressArea_->geometry();
  // At 25 percent, an area 200 wide gives a bar 50 wide; the height is that of the area.
  return QRectF(area.x(), area.y(), current_ * area.width() / 100.0, area.height());
}

void ProgressIndicatorView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath frame;
  // The inset is half the width of the 3-wide pen, so the stroke's outer edge meets the widget's
  // edge instead of being clipped.
  frame.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
  p.fillPath(frame, Qt::white);
  p.setPen(QPen(QColor(128, 129, 132), 3));
  p.drawPath(frame);
  // The track and the bar are plain rectangles, drawn with hard edges instead of blended ones.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(progressArea_->geometry(), QColor(190, 190, 183));
  p.fillRect(barRect(), BrandColors::accentPink());
}

ProgressIndicatorWindow::ProgressIndicatorWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // Lets what lies behind the window show outside the rounded corners of the view's frame.
  setAttribute(Qt::WA_TranslucentBackground);
  setWindowTitle(QStringLiteral("ProgressIndicatorWindow"));
  view_ = new ProgressIndicatorView(this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  resize(360, 80);
  connect(view_, &ProgressIndicatorView::cancelRequested, this,
          &ProgressIndicatorWindow::cancelRequested);
}
