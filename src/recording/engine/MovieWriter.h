#pragma once

#include "recording/RecorderEngine.h"
#include "recording/engine/FfmpegCommon.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace recording::ffmpeg {

// One movie being written: H.264 video and AAC sound, encoded and muxed on
// its own thread from the frames the capture threads hand in. Its clock
// starts when it is made and stands still while paused, so paused time is
// left out of the movie.
class MovieWriter {
public:
  struct VideoSource {
    int width = 0, height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
  };
  struct AudioSource {
    int sampleRate = 0;
    AVChannelLayout layout{};
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
  };
  using Finished = std::function<void(const QString &path, const QString &error)>;

  // Either source may be absent (width 0, sample rate 0), not both.
  static std::unique_ptr<MovieWriter> create(const QString &path, const RecordingOptions &options,
                                             const VideoSource &video, const AudioSource &audio,
                                             QString *error);
  ~MovieWriter();

  void pushVideo(const AVFrame *frame, qint64 capturedUs);
  void pushAudio(const AVFrame *frame, qint64 capturedUs);
  void pause();
  void resume();
  bool paused() const;
  // Ends the movie on the writer thread; `done` runs there when the file is
  // complete.
  void finish(Finished done);
  // Stops at once and removes the file.
  void discard();
  RecordingStats stats() const;
  const QString &path() const { return path_; }

private:
  struct Item {
    enum Kind { Video, Audio, End } kind;
    std::unique_ptr<AVFrame, FrameDeleter> frame;
    qint64 recordUs = 0; // time on the movie's clock
  };

  MovieWriter() = default;
  bool openVideo(const VideoSource &src, QString *error);
  bool openAudio(const AudioSource &src, QString *error);
  qint64 movieClock(qint64 capturedUs) const; // -1 while paused or before the start
  void run();
  void encodeVideo(AVFrame *frame, qint64 recordUs);
  void encodeAudio(AVFrame *frame);
  void drainAudioFifo(bool flush);
  int sendAndWrite(AVCodecContext *enc, AVStream *st, AVFrame *frame);
  QString close(bool ok);

  QString path_;
  RecordingOptions options_;
  int fps_ = 30;
  AVFormatContext *out_ = nullptr;
  AVCodecContext *venc_ = nullptr, *aenc_ = nullptr;
  AVStream *vst_ = nullptr, *ast_ = nullptr;
  SwsContext *sws_ = nullptr;
  SwrContext *swr_ = nullptr;
  AVAudioFifo *fifo_ = nullptr;
  VideoSource vsrc_;
  AudioSource asrc_;
  std::unique_ptr<AVFrame, FrameDeleter> yuv_;
  std::unique_ptr<AVPacket, PacketDeleter> pkt_;
  qint64 lastPts_ = -1;
  qint64 audioPts_ = 0;
  QString writeError_;

  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<Item> queue_;
  int queuedVideo_ = 0;
  qint64 startUs_ = 0, pausedTotalUs_ = 0, pauseStartUs_ = -1;
  RecordingStats stats_;
  Finished done_;
  bool ended_ = false, discarded_ = false;
  std::thread thread_;
};

} // namespace recording::ffmpeg
