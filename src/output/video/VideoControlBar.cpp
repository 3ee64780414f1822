/*
 * Builds the playback bar and keeps the current position as a fraction beside the slider's integer
 * steps. User input goes from the slider into fraction_ and out through sliderMoved(), while
 * setFraction() moves the slider without sending signals. A listener can therefore read fraction()
 * as soon as sliderMoved() arrives.
 */
#include "output/video/VideoControlBar.h"

#include "platform/NamedImages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace output::video {

namespace {
// In a movie of one hour, one step is 0.036 seconds.
constexpr int kSliderSteps = 100000;
}

VideoControlBar::VideoControlBar(QWidget *parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor::fromRgbF(0.3f, 0.3f, 0.3f, 0.8f));
  setPalette(pal);
  setFixedHeight(50);

  playButton_ = new QPushButton(this);
  playButton_->setFlat(true);
  playButton_->setFixedSize(30, 30);
  playButton_->setIconSize(QSize(20, 20));
  playButton_->setToolTip(QStringLiteral("Play"));
  setPlayImage(QStringLiteral("playwhite"));
  connect(playButton_, &QPushButton::clicked, this, &VideoControlBar::playClicked);

  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setRange(0, kSliderSteps);
  // The fraction is stored before the signal goes out, because receivers may read it at once.
  connect(slider_, &QSlider::sliderMoved, this, [this](int value) {
    fraction_ = float(value) / kSliderSteps;
    Q_EMIT sliderMoved();
  });
  connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
    // Clicks on the groove and keys move the slider too.
    if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction) {
      // Qt sends actionTriggered after it has moved sliderPosition() but before value() follows,
      // so value() would still give the old place here. SliderMove is left out above because the
      // sliderMoved connection handles drags.
      fraction_ = float(slider_->sliderPosition()) / kSliderSteps;
      Q_EMIT sliderMoved();
    }
  });

  timeLabel_ = new QLabel(this);
  timeLabel_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  timeLabel_->setMinimumWidth(150);

  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(5, 5, 10, 5);
  layout->addWidget(playButton_);
  layout->addWidget(slider_, 1);
  layout->addWidget(timeLabel_);
}

void VideoControlBar::setPlayImage(const QString &name) {
  playImage_ = name;
  playButton_->setIcon(platform::namedIcon(name));
  playButton_->setToolTip(name == QLatin1String("playwhite") ? QStringLiteral("Play")
                                                             : QStringLiteral("Pause"));
}

float VideoControlBar::fraction() const {
  return fraction_;
}

void VideoControlBar::setFraction(float fraction) {
  // The field keeps the fraction as given, neither clamped nor rounded to a step; only the
  // slider's own position is.
  fraction_ = fraction;
  // Blocked so that a position set by the program does not come back as if the user had moved the
  // slider.
  const QSignalBlocker block(slider_);
  slider_->setValue(int(std::lround(std::clamp(double(fraction), 0.0, 1.0) * kSliderSteps)));
}

void VideoControlBar::setTimeText(const QString &text) {
  timeLabel_->setText(text);
}

} // namespace output::video
