#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The capture and encode engine behind both recorders, as the windows see
// it. The implementation (src/recording/engine, over FFmpeg's libavdevice,
// libavcodec and libavformat) is a separate shared module that is loaded the
// first time a recorder needs it, so the tray never loads the media
// libraries at launch. Nothing in this header names an FFmpeg type.
namespace recording {

// How one source is opened: a libavdevice input format, its URL and its
// options ("x11grab" ":0+10,20" {video_size, framerate, draw_mouse};
// "pulse" "default"; "video4linux2" "/dev/video0"; "lavfi" "testsrc2=...").
struct MediaInput {
  QString format;
  QString url;
  QMap<QString, QString> options;
  bool isNull() const { return format.isEmpty(); }
  bool operator==(const MediaInput &) const = default;
};

// One microphone the engine can open.
struct AudioInputInfo {
  QString id;   // the URL for its input format
  QString name; // what the menus show
  MediaInput input;
  bool operator==(const AudioInputInfo &) const = default;
};

struct AudioLevel {
  int channels = 0;           // 0: no audio input
  float averagePowerDb = 0.f; // mean over the channels, decibels (0 = full scale)
};

struct RecordingStats {
  qint64 framesCaptured = 0; // video frames read while recording
  qint64 framesWritten = 0;  // video frames encoded into the movie
  qint64 framesDropped = 0;  // frame slots lost (late capture or a full queue)
  qint64 audioSamplesWritten = 0;
  qint64 firstFrameLatencyUs = -1; // from startRecording to the first frame taken
  double videoSeconds = 0;         // movie time written so far
  double audioSeconds = 0;
};

struct RecordingOptions {
  int fps = 30;            // frames per second of the movie (0: the source's rate)
  bool audioMuted = false; // the sound track is written at volume 0
  QString preset = QStringLiteral("veryfast"); // x264 speed preset
  int crf = 23;
};

// One capture session: at most one video and one audio input, running
// while the window is open (preview frames, the sound level), recording
// into one movie at a time. Inputs are opened when they are set, so a
// device that cannot be opened is reported at once and the previous input
// stays. Main-thread calls; the callbacks arrive on engine threads.
class CaptureSession {
public:
  struct Callbacks {
    // A decoded video frame while the session runs (camera preview and
    // stills). Optional: without it no frame is converted for display.
    std::function<void(const QImage &frame)> videoFrame;
    // The movie is complete (error empty) or failed (error set; the file
    // may be partly written).
    std::function<void(const QString &path, const QString &error)> finished;
    // An input failed while running.
    std::function<void(const QString &error)> runtimeError;
  };

  virtual ~CaptureSession() = default;

  virtual void setCallbacks(Callbacks callbacks) = 0;
  // A null input removes the current one. False with *error when the new
  // input cannot be opened; the old one then stays in use.
  virtual bool setVideoInput(const MediaInput &input, QString *error) = 0;
  virtual bool setAudioInput(const MediaInput &input, QString *error) = 0;
  virtual bool hasVideoInput() const = 0;
  virtual bool hasAudioInput() const = 0;
  // The opened video input's picture size and rate (empty before one is set).
  virtual QSize videoSize() const = 0;
  virtual double videoFrameRate() const = 0;

  virtual void startRunning() = 0;
  virtual void stopRunning() = 0;
  virtual bool isRunning() const = 0;

  // Opens the movie at path (its extension picks the container) and
  // records from now on. False with *error when nothing could be started.
  virtual bool startRecording(const QString &path, const RecordingOptions &options,
                              QString *error) = 0;
  virtual void pauseRecording() = 0;
  virtual void resumeRecording() = 0;
  // Finishes the movie; `finished` follows once it is written.
  virtual void stopRecording() = 0;
  // Stops without waiting for anything and removes the partial file; no
  // `finished` follows.
  virtual void discardRecording() = 0;
  virtual bool isRecording() const = 0;
  virtual bool isPaused() const = 0;

  virtual AudioLevel audioLevel() const = 0;
  virtual RecordingStats stats() const = 0;
};

// What the module offers.
class CaptureEngine {
public:
  virtual ~CaptureEngine() = default;
  virtual std::unique_ptr<CaptureSession> createSession() = 0;
  // The microphones of this computer (PulseAudio sources, else ALSA).
  virtual QList<AudioInputInfo> audioInputs() = 0;
  // The microphone the sound server names as default, or a null input.
  virtual AudioInputInfo defaultAudioInput() = 0;
};

// The engine in use: loaded from the module on first call. Null with
// *error set when the module is missing or does not load.
CaptureEngine *engine(QString *error = nullptr);
// Tests (and tools that link the implementation) install their own; not
// owned. nullptr goes back to loading the module.
void setEngine(CaptureEngine *engine);
// Where the module is looked for, in order.
QStringList moduleSearchPaths();
// Loads the first of these that exists; null with *error naming what was
// tried or why the module would not load.
CaptureEngine *loadEngineModule(const QStringList &paths, QString *error);
inline constexpr char kModuleFileName[] = "libkorvel_recorder.so";
// The module's one exported symbol: CaptureEngine *korvel_recorder_engine().
inline constexpr char kModuleEntry[] = "korvel_recorder_engine";

} // namespace recording
