#pragma once

#include "recording/RecorderEngine.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QAbstractButton;
class QLabel;
class QWidget;

namespace recording {

class LevelMeter;
class LiveSession;
class RecordingClock;

// The controls a recorder's window shows its recording on, and the images
// that differ between the windows.
struct RecordingControls {
  QAbstractButton *pauseButton = nullptr;
  QAbstractButton *stopButton = nullptr;
  QLabel *timeLabel = nullptr;
  QLabel *mark = nullptr; // the blinking recording mark
  LevelMeter *meter = nullptr;
  QImage pauseIcon;  // the pause button while recording runs
  QImage pausedMark; // the mark while paused
};

// What a recorder's window does its own way; the lifecycle does the rest.
class RecordingWindowParts {
public:
  virtual ~RecordingWindowParts() = default;
  // Sets the session up for a new recording (inputs, options); false with
  // *error when it cannot record.
  virtual bool prepareRecording(RecordingOptions *options, QString *error) = 0;
  // Start button and settings (idle) or pause, stop, clock and mark.
  virtual void showRecordingControls(bool recording) = 0;
  // Whatever the window shows besides itself (the screen's shades and frame).
  virtual void clearWindowExtras() {}
  // Whether the application object holds this recorder, and its dismiss.
  virtual bool heldByApplication() const = 0;
  virtual void dismissThroughApplication() = 0;
  // The window itself, hidden and freed when nobody holds the recorder.
  virtual QWidget *recorderWindow() = 0;
};

// One recording from start to hand-off, the same for the screen and the
// webcam: the session and its state, the output file, the clock and level
// meter, pause and resume, the close question, the finish with its
// hand-off to the editor or its failure, and the teardown.
class RecordingLifecycle : public QObject {
  Q_OBJECT
public:
  enum class AfterFailure {
    StayOpen, // the window stays with its start button
    Dismiss,  // the recorder goes away
  };

  RecordingLifecycle(std::unique_ptr<LiveSession> session, RecordingWindowParts *parts,
                     AfterFailure afterFailure, QObject *parent);
  ~RecordingLifecycle() override;

  // Set once the window's widgets exist.
  void setControls(const RecordingControls &controls);

  LiveSession *session() const { return session_.get(); }
  CaptureSession &capture() const;

  // Starts a recording into a new movie; a failure is told to the user and
  // the start button comes back.
  void start();
  // Pauses, or resumes a paused recording. Without a recording it only
  // shows the paused look (the pause button then reads "Record").
  void pause();
  // Stops; the movie follows through the finish.
  void stop();
  // The close button: asks before a running recording is thrown away.
  void requestClose();
  // Through the application object when it holds the recorder, else here.
  void dismiss();
  // Stops everything; safe to call more than once.
  void teardown();

  void startLevelMeter();
  void updateAudioLevels();

  bool isRecording() const;
  bool isPaused() const;
  bool isClosed() const { return closed_; }
  int seconds() const;
  QString outputPath() const { return outputPath_; }

signals:
  // The movie was handed to the editor (error empty) or the recording failed.
  void recordingFinished(const QString &path, const QString &error);

private:
  void onFinished(const QString &path, const QString &error);
  void showClock();
  void showIdle();
  void discard();

  std::unique_ptr<LiveSession> session_;
  RecordingWindowParts *parts_;
  AfterFailure afterFailure_;
  RecordingControls controls_;
  RecordingClock *clock_;
  QTimer levelTimer_;
  QString outputPath_;
  bool closed_ = false;
  bool asking_ = false;
  bool tornDown_ = false;
};

} // namespace recording
