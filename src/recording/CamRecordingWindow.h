#pragma once

#include "appcore/EditorWindow.h"
#include "recording/CamPresets.h"
#include "recording/DeviceCatalog.h"
#include "recording/RecordingLifecycle.h"
#include "recording/RecordingWidgets.h"

#include <QImage>
#include <QMenu>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QLabel;

class QPushButton;

namespace recording {

class CamWindowView;
class LiveSession;

// The webcam window: the live picture of a camera, and either a movie of it
// with the microphone (movie mode) or one still picture (still mode), each
// handed to the editor. Cameras, microphones and presets are chosen from
// the capture menu; the window takes the picture's shape. Its window is
// released by the application object's dismiss, and the controller with it.
class CamRecordingWindow : public QObject, public RecordingWindow, private RecordingWindowParts {
  Q_OBJECT
public:
  // Null with *error when the recording module is missing.
  static CamRecordingWindow *create(QString *error);
  explicit CamRecordingWindow(std::unique_ptr<LiveSession> session);
  ~CamRecordingWindow() override;

  // Mode entry, before the window shows.
  void setVideoCaptureFromDevice(const CameraInfo &camera);
  void setImageCaptureFromDevice(const CameraInfo &camera);
  void showWindow();

  // RecordingWindow: in still mode start takes the next frame.
  QWidget *window() override;
  void startRecording() override;
  void pauseRecording() override;
  void stopRecording() override;

  void closeThisWindow();

  // Devices and presets. A device or preset that cannot be used leaves the
  // one in use, and the user is told why.
  void refreshDevices();
  QList<CameraInfo> videoDevices() const { return videoDevices_; }
  QList<AudioInputInfo> audioDevices() const { return audioDevices_; }
  CameraInfo selectedVideoDevice() const { return selectedVideo_; }
  AudioInputInfo selectedAudioDevice() const { return selectedAudio_; }
  bool setSelectedVideoDevice(const CameraInfo &camera);
  bool setSelectedAudioDevice(const AudioInputInfo &microphone);
  QStringList availableSessionPresets();
  QList<presets::PresetEntry> allSessionPresets() const { return allSessionPresets_; }
  QString sessionPreset() const { return preset_; }
  bool presetValueChange(int index);
  bool hasRecordingDevice() const;
  QMenu *createCaptureMenu();
  QMenu *recordingMenu() const { return recordingMenu_; }
  void updateAudioLevels();

  // The window sized to a picture of this size (on a visible screen of
  // that size).
  void changeWindowFrameForPicture(const QSize &picture, const QSizeF &visibleScreen);

  // State.
  bool isImageCapture() const { return isImageCapture_; }
  bool isRecording() const { return lifecycle_->isRecording(); }
  bool isPaused() const { return lifecycle_->isPaused(); }
  int recordDuration() const { return lifecycle_->seconds(); }
  QString buttonTitle() const { return buttonTitle_; }
  CamWindowView *view() const { return view_; }
  LiveSession *session() const { return lifecycle_->session(); }
  RecordingLifecycle *lifecycle() const { return lifecycle_; }
  QString outputPath() const { return lifecycle_->outputPath(); }
  // The still's lock, which guards the taken frame.
  QMutex &stillLock() { return lock_; }

signals:
  void stillSaved(const QString &path);

private:
  // RecordingWindowParts
  bool prepareRecording(RecordingOptions *options, QString *error) override;
  void showRecordingControls(bool recording) override;
  bool heldByApplication() const override;
  void dismissThroughApplication() override;
  QWidget *recorderWindow() override;

  void onFrame(const QImage &frame);
  void save();
  bool applyVideo(const CameraInfo &camera, const QString &preset);
  void pictureChanged();
  void enterMode(const CameraInfo &camera);
  void updateStillButton();

  QPointer<CamWindowView> view_;
  RecordingLifecycle *lifecycle_ = nullptr;
  DeviceCatalog *catalog_ = nullptr;
  QList<CameraInfo> videoDevices_;
  QList<AudioInputInfo> audioDevices_;
  CameraInfo selectedVideo_;
  AudioInputInfo selectedAudio_;
  QString preset_ = presets::kHigh;
  QList<presets::PresetEntry> allSessionPresets_;
  QPointer<QMenu> recordingMenu_;
  QString buttonTitle_ = QStringLiteral("Record");
  bool isImageCapture_ = false;
  bool isCaptureClicked_ = false;
  QSize pictureSize_;

  QMutex lock_;
  QImage head_; // the taken frame; read and replaced under lock_
};

// The webcam window's widgets: film strips at the sides, the preview, and
// the control overlay that shows while the pointer is over the preview.
class CamWindowView : public AskingWindow {
  Q_OBJECT
public:
  CamWindowView();
  void setFrame(const QImage &frame);
  QImage shownFrame() const { return frame_; }
  void setStillMode(bool still);
  // Lays the window out around a picture shown at this size.
  void layoutForPicture(const QSizeF &shown);

  QWidget *previewView;
  QWidget *controlView;
  QPushButton *startRecording;
  QPushButton *pauseButton;
  QPushButton *stopButton;
  QPushButton *settingsButon;
  QLabel *recordingStatusImage;
  QLabel *recordTimeLabel;
  LevelMeter *audioLevelMeter;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  QImage frame_;
  int squares_ = 0;
};

} // namespace recording
