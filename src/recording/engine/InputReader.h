#pragma once

#include "recording/RecorderEngine.h"
#include "recording/engine/FfmpegCommon.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace recording::ffmpeg {

// One opened libavdevice input (screen, camera or microphone) and the thread
// that reads and decodes it. Each decoded frame goes to the sink with the
// monotonic time at which it was read.
class InputReader {
public:
  enum class Kind { Video, Audio };
  using Sink = std::function<void(const AVFrame *frame, qint64 capturedUs)>;
  using Failure = std::function<void(const QString &error)>;

  static std::unique_ptr<InputReader> open(Kind kind, const MediaInput &input, QString *error);
  ~InputReader();

  void start(Sink sink, Failure failure);
  void stop(); // joins the thread; the input stays open
  bool running() const { return thread_.joinable(); }

  const MediaInput &input() const { return input_; }
  Kind kind() const { return kind_; }
  const AVCodecContext *decoder() const { return dec_; }
  double frameRate() const { return fps_; }

private:
  InputReader() = default;
  void run();

  Kind kind_ = Kind::Video;
  MediaInput input_;
  AVFormatContext *fmt_ = nullptr;
  AVCodecContext *dec_ = nullptr;
  int stream_ = -1;
  double fps_ = 0;
  Sink sink_;
  Failure failure_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

} // namespace recording::ffmpeg
