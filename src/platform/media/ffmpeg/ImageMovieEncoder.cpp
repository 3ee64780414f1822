// Images with whole-second durations into an H.264 movie.
#include "platform/media/ffmpeg/ImageEncoders.h"

#include <QLoggingCategory>
#include <QPainter>

#include <future>
#include <map>
#include <vector>

Q_LOGGING_CATEGORY(lcSlideshow, "korvel.media", QtInfoMsg)

namespace platform::media::ff {
namespace {

constexpr int kAttempts = 3; // tries to append one sample before it is given up

// The picture at the movie's size: fitted inside the requested size, then
// padded to even sides with the background.
QImage moviePicture(const QImage &picture, const ImageMovieSpec &spec) {
  QImage fitted = fitPicture(picture, spec.pictureSize, spec.background);
  if (spec.pictureSize == spec.size)
    return fitted;
  QImage canvas(spec.size, QImage::Format_RGB32);
  canvas.fill(spec.background);
  QPainter(&canvas).drawImage(0, 0, fitted);
  return canvas;
}

} // namespace

std::optional<MediaError> encodeImageMovie(const ImageMovieSpec &spec, JobControl &control) {
  Result<Output> made = openOutput(spec.output, spec.mp4 ? "mp4" : "mov");
  if (!made)
    return made.error();
  AVFormatContext *output = made.value().get();
  const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
  if (!codec)
    return codecError(QStringLiteral("No H.264 encoder is available"), 0);
  Codec encoder(avcodec_alloc_context3(codec));
  AVCodecContext *e = encoder.get();
  e->width = spec.size.width();
  e->height = spec.size.height();
  e->pix_fmt = AV_PIX_FMT_YUV420P;
  e->time_base = {1, 1}; // whole seconds
  e->framerate = {1, 1};
  e->gop_size = 10;    // a key frame every ten seconds at most
  e->max_b_frames = 0; // packets leave in sample order, each with its own duration
  if (output->oformat->flags & AVFMT_GLOBALHEADER)
    e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary *options = nullptr;
  // Stills change at most once a second: four frames of look-ahead, run
  // with the encoding (no buffer for a look-ahead thread), give the size of
  // ten and 0.1 dB less PSNR (bench/media slideshow), and the memory this
  // saves goes to two more threads. Five threads keep the maker's 50
  // pictures of 1080p under 300 MiB (bench/maker), and the engine at 1080p
  // at about half the memory of ffmpeg's defaults (bench/media slideshow).
  boundX264(e, &options, {.maxThreads = 5, .lookahead = 4, .syncLookahead = 0});
  av_dict_set(&options, "tune", "stillimage", 0);
  av_dict_set_int(&options, "crf", 18, 0);
  int rc = avcodec_open2(e, codec, &options);
  av_dict_free(&options);
  if (rc < 0)
    return codecError(QStringLiteral("The H.264 encoder could not be opened"), rc);
  AVStream *stream = avformat_new_stream(output, nullptr);
  if (!stream)
    return codecError(QStringLiteral("No memory for the video track"), 0);
  avcodec_parameters_from_context(stream->codecpar, e);
  stream->time_base = {1, 1000};
  if (auto error = writeHeader(output, nullptr))
    return error;

  // Each sample lasts until the next one; the last one until the total.
  const auto &samples = spec.schedule.samples;
  std::map<int64_t, int64_t> durations;
  for (size_t i = 0; i < samples.size(); ++i)
    durations[samples[i].second] =
        (i + 1 < samples.size() ? samples[i + 1].second : spec.schedule.total) - samples[i].second;
  const auto setDuration = [&durations](AVPacket *packet) {
    const auto found = durations.find(packet->pts);
    if (found != durations.end())
      packet->duration = found->second;
  };

  struct ScalerOwner {
    SwsContext *context = nullptr;
    ~ScalerOwner() { sws_freeContext(context); }
  } scaler;
  // Each picture once, in the order the samples need it. The next one is
  // asked for, fitted and converted on a worker while the encoder takes the
  // one before, so one picture at most waits in memory.
  std::vector<int> order;
  for (const MovieSample &sample : samples)
    if (order.empty() || order.back() != sample.index)
      order.push_back(sample.index);
  const auto load = [&spec, &scaler](int index) {
    return pictureToYuv(moviePicture(spec.image(index), spec), spec.size, &scaler.context);
  };
  size_t asked = 0;
  std::future<Result<Frame>> ahead;
  const auto askAhead = [&] {
    if (asked < order.size())
      ahead = std::async(std::launch::async, load, order[asked++]);
  };
  askAhead();
  int loaded = -1;
  Frame picture;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (control.isCancelled())
      return cancelled();
    const MovieSample &sample = samples[i];
    if (sample.index != loaded) {
      Result<Frame> frame = ahead.get();
      askAhead();
      loaded = sample.index;
      picture = frame ? std::move(frame.value()) : Frame();
    }
    if (!picture) {
      qCInfo(lcSlideshow).noquote()
          << QStringLiteral("error appending image %1 with error.").arg(sample.index);
      continue;
    }
    picture->pts = sample.second;
    std::optional<MediaError> error;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      error = encodeAndWrite(e, picture.get(), output, stream, setDuration);
      if (!error || error->code == MediaErrorCode::Unwritable)
        break;
    }
    if (error && error->code == MediaErrorCode::Unwritable)
      return error; // the file cannot take more
    if (error)
      qCInfo(lcSlideshow).noquote()
          << QStringLiteral("error appending image %1 with error.").arg(sample.index);
    control.setProgress(double(i + 1) / double(samples.size() + 1));
  }
  if (auto error = encodeAndWrite(e, nullptr, output, stream, setDuration))
    return error;
  return writeTrailer(output);
}

} // namespace platform::media::ff
