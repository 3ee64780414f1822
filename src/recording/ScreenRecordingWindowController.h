#pragma once

#include "appcore/EditorWindow.h"
#include "recording/DrawMouseBoxView.h"
#include "recording/RecorderEngine.h"
#include "recording/RecordingLifecycle.h"
#include "recording/RegionFrame.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <memory>

namespace recording {

class LiveSession;
class RecordingBar;

// The screen recorder: shade windows to choose a region on any screen, the
// orange frame around it, the control bar beside it, and the recording of
// that region (with the cursor and, when chosen, the microphone) into a
// movie that opens in the editor's video mode. The bar is its window; the
// controller lives as long as the bar and is released with it (the
// application object's dismiss closes the bar and frees it later).
class ScreenRecordingWindowController : public QObject,
                                        public RecordingWindow,
                                        public DrawMouseBoxViewDelegate,
                                        private RecordingWindowParts {
  Q_OBJECT
public:
  // Null with *error when recording cannot work here (no X11 session, the
  // recording module missing).
  static ScreenRecordingWindowController *create(QString *error);
  // With a session of the caller's (tests).
  explicit ScreenRecordingWindowController(std::unique_ptr<LiveSession> session);
  ~ScreenRecordingWindowController() override;

  // Window load: shade windows over every screen, the session running for
  // the microphone's level, the capture items of the status menu off.
  void showWindow();

  // RecordingWindow
  QWidget *window() override;
  void startRecording() override;
  void pauseRecording() override;
  void stopRecording() override;
  void clearCaptureBox() override;

  // DrawMouseBoxViewDelegate
  void drawMouseBoxView_didSelectRect_andWindow(DrawMouseBoxView *view, const QRectF &rect,
                                                QWidget *window) override;
  void mouseEnteredBox(DrawMouseBoxView *view) override;
  void mouseExitedBox(DrawMouseBoxView *view) override;

  // The bar's close button: asks before a running recording is lost.
  void closeThisWindow();

  // Microphones.
  void refreshDevices();
  QList<AudioInputInfo> audioDevices() const { return audioDevices_; }
  AudioInputInfo selectedAudioDevice() const { return selectedAudio_; }
  // False (the error shown) when the device cannot be opened; the
  // microphone in use stays.
  bool setSelectedAudioDevice(const AudioInputInfo &device);
  bool hasRecordingDevice() const;
  void audioValueChange();
  bool isAudioEnable() const { return isAudioEnable_; }
  void updateAudioLevels();

  // State for tests and the hub.
  RecordingBar *bar() const { return bar_; }
  QList<DrawMouseBoxView *> shadeWindows() const;
  const RegionFrame &regionFrame() const { return frame_; }
  QRect captureRect() const { return captureRect_; } // global, device pixels
  bool isRecording() const { return lifecycle_->isRecording(); }
  bool isPaused() const { return lifecycle_->isPaused(); }
  int recordDuration() const { return lifecycle_->seconds(); }
  QString outputPath() const { return lifecycle_->outputPath(); }
  LiveSession *session() const { return lifecycle_->session(); }
  RecordingLifecycle *lifecycle() const { return lifecycle_; }
  int framesPerSecond() const { return fps_; }
  void setFramesPerSecond(int fps) { fps_ = fps; }

private:
  // RecordingWindowParts
  bool prepareRecording(RecordingOptions *options, QString *error) override;
  void showRecordingControls(bool recording) override;
  void clearWindowExtras() override;
  bool heldByApplication() const override;
  void dismissThroughApplication() override;
  QWidget *recorderWindow() override;

  void makeShadeWindows();
  void closeShadeWindows();
  void placeBar(const QRectF &frameInScreen, const QRect &screenGeometry);
  void recordWholeDisplay();
  MediaInput screenInput() const;
  void fillMicrophoneChooser();

  QPointer<RecordingBar> bar_;
  RecordingLifecycle *lifecycle_ = nullptr;
  QList<QPointer<DrawMouseBoxView>> shades_;
  RegionFrame frame_;
  QRect captureRect_;
  QList<AudioInputInfo> audioDevices_;
  AudioInputInfo selectedAudio_;
  bool isAudioEnable_ = false;
  bool startPending_ = false;
  int fps_ = 30;
};

} // namespace recording
