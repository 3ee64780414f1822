/*
 * Declares a session that is used by several threads at once: the caller's, one for each running
 * reader and one for each writer that is still working. The writer pointers cross threads under
 * writerLock_ and the sound level crosses in atomics. The inputs and callbacks have no lock of
 * their own; the session stops the affected reader before it replaces either.
 */
#pragma once

#include "recording/RecorderEngine.h"
#include "recording/engine/InputReader.h"
#include "recording/engine/MovieWriter.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace recording::ffmpeg {

// CaptureSession over libavdevice inputs and one MovieWriter at a time.
class FfmpegSession : public CaptureSession {
public:
  FfmpegSession() = default;
  ~FfmpegSession() override;

  void setCallbacks(Callbacks callbacks) override;
  bool setVideoInput(const MediaInput &input, QString *error) override;
  bool setAudioInput(const MediaInput &input, QString *error) override;
  bool hasVideoInput() const override;
  bool hasAudioInput() const override;
  QSize videoSize() const override;
  double videoFrameRate() const override;

  void startRunning() override;
  void stopRunning() override;
  bool isRunning() const override { return running_; }

  bool startRecording(const QString &path, const RecordingOptions &options,
                      QString *error) override;
  void pauseRecording() override;
  void resumeRecording() override;
  void stopRecording() override;
  void discardRecording() override;
  bool isRecording() const override;
  bool isPaused() const override;

  AudioLevel audioLevel() const override;
  RecordingStats stats() const override;

private:
  bool replaceInput(InputReader::Kind kind, const MediaInput &input, QString *error);
  void startReader(InputReader *reader);
  void onVideo(const AVFrame *frame, qint64 captured);
  void onAudio(const AVFrame *frame, qint64 captured);
  std::shared_ptr<MovieWriter> writer() const;
  void reapFinished();

  Callbacks callbacks_;
  // Either may be null. Their threads call back into this object, so they must be joined before
  // the members they use are destroyed.
  std::unique_ptr<InputReader> video_, audio_;
  std::atomic<bool> running_{false};

  mutable std::mutex writerLock_;
  // Null when nothing is being recorded; isRecording() is derived from this alone.
  std::shared_ptr<MovieWriter> writer_;
  // Writers that are finishing or finished; freed on the main thread.
  std::vector<std::shared_ptr<MovieWriter>> finishing_;
  // Also keeps that writer object alive after finishing_ has been emptied.
  std::shared_ptr<MovieWriter> lastWriter_; // for stats() after the stop

  // Preview conversion, on the video thread.
  SwsContext *previewSws_ = nullptr;

  // Written on the audio thread and read by audioLevel(); levelAtUs_ holds the capture time that
  // tells whether the other two are still current.
  std::atomic<int> levelChannels_{0};
  std::atomic<float> levelDb_{-160.f};
  std::atomic<qint64> levelAtUs_{0};
};

} // namespace recording::ffmpeg
