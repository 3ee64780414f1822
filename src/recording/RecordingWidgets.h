#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace recording {

// The sound level: a bar that fills up to its value out of 20 (the meter's
// scale: 0 dB reads 20), green, then yellow, then red.
class LevelMeter : public QWidget {
  Q_OBJECT
public:
  explicit LevelMeter(QWidget *parent = nullptr);
  void setValue(float value);
  float value() const { return value_; }
  static constexpr float kMaximum = 20.f;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  float value_ = 0;
};

// A top-level window whose close button asks its owner first: the owner's
// handler answers whether the window may close now.
class AskingWindow : public QWidget {
  Q_OBJECT
public:
  explicit AskingWindow(Qt::WindowFlags flags = {});
  std::function<bool()> mayClose;

protected:
  void closeEvent(QCloseEvent *event) override;
};

// The screen recorder's floating control bar (415 x 60): recording mark,
// start, pause, elapsed time, stop, microphone switch and chooser, meter.
class RecordingBar : public AskingWindow {
  Q_OBJECT
public:
  RecordingBar();

  // Idle: start button and microphone controls. Recording: pause, stop,
  // clock, mark and the meter beside the pause button.
  void showRecordingControls(bool recording);

  QLabel *recordingStatusImage;
  QPushButton *startRecording;
  QPushButton *pauseButton;
  QLabel *recordTimeLabel;
  QPushButton *stopButton;
  QToolButton *audioCheckButton;
  QComboBox *audioSelectButton;
  LevelMeter *audioLevelMeter;

private:
  // Places a control by its bottom-left origin, as the layout rules give it.
  void placeAt(QWidget *w, int x, int y, int width, int height);
};

} // namespace recording
