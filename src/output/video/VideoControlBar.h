#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

namespace output::video {

// The bar under the movie: play button, position slider (a fraction from 0
// to 1) and the time label "current/duration".
class VideoControlBar : public QWidget {
  Q_OBJECT
public:
  explicit VideoControlBar(QWidget *parent = nullptr);

  QPushButton *playButton() const { return playButton_; }
  QSlider *slider() const { return slider_; }
  QLabel *timeLabel() const { return timeLabel_; }

  // "playwhite" while paused, "PauseWhite" while playing.
  void setPlayImage(const QString &name);
  QString playImage() const { return playImage_; }

  // The slider's value as a fraction (single precision, as the
  // visibility pass reads it).
  float fraction() const;
  void setFraction(float fraction);
  void setTimeText(const QString &text);

Q_SIGNALS:
  void playClicked();
  void sliderMoved(); // the user moved the slider

private:
  QPushButton *playButton_ = nullptr;
  QSlider *slider_ = nullptr;
  QLabel *timeLabel_ = nullptr;
  QString playImage_;
  float fraction_ = 0;
};

} // namespace output::video
