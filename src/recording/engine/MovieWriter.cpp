/*
 * Encodes pushed frames to H.264 and AAC and writes them to a movie file on a thread of its own.
 * create() opens the encoders and the file and starts run(); the push methods stamp frames with
 * movie time and queue them. finish() and discard() each end the queue with an End item, after
 * which run() either completes the file or deletes it. The mutex m_ guards the queue, the pause
 * clock and the statistics, while encoding and writing happen outside it so that capture threads
 * are not held up.
 */
#include "recording/engine/MovieWriter.h"

#include <QFile>

#include <cmath>

namespace recording::ffmpeg {

namespace {
// Frames waiting for the encoder before new ones are dropped: one second.
constexpr int kMaxQueuedVideoSeconds = 1;
} // namespace

// Builds the whole writer or returns null with the reason in error. The encoders come first
// because their streams must exist when the header is written. A source without a positive width
// or sample rate gets no track.
std::unique_ptr<MovieWriter> MovieWriter::create(const QString &path,
                                                 const RecordingOptions &options,
                                                 const VideoSource &video, const AudioSource &audio,
                                                 QString *error) {
  std::unique_ptr<MovieWriter> w(new MovieWriter);
  w->path_ = path;
  w->options_ = options;
  w->fps_ = options.fps > 0 ? options.fps : 30;
  const auto fail = [&](const QString &text) {
    if (error)
      *error = text;
    w->close(false);
    QFile::remove(path);
    return std::unique_ptr<MovieWriter>();
  };
  if (video.width <= 0 && audio.sampleRate <= 0)
    return fail(QStringLiteral("There is nothing to record."));
  int rc = avformat_alloc_output_context2(&w->out_, nullptr, nullptr, path.toUtf8().constData());
  if (rc < 0 || !w->out_)
    return fail(QStringLiteral("No movie format for \"%1\".").arg(path));
  QString why;
  if (video.width > 0 && !w->openVideo(video, &why))
    return fail(why);
  if (audio.sampleRate > 0 && !w->openAudio(audio, &why))
    return fail(why);
  if ((rc = avio_open(&w->out_->pb, path.toUtf8().constData(), AVIO_FLAG_WRITE)) < 0)
    return fail(
        QStringLiteral("The movie file \"%1\" could not be opened: %2").arg(path, averror(rc)));
  if ((rc = avformat_write_header(w->out_, nullptr)) < 0)
    return fail(QStringLiteral("The movie \"%1\" could not be started: %2").arg(path, averror(rc)));
  w->pkt_.reset(av_packet_alloc());
  // The movie's zero point is set after the slow setup, so opening the encoders adds no empty
  // time; movieClock() rejects frames captured earlier.
  w->startUs_ = nowUs();
  w->thread_ = std::thread([p = w.get()] { p->run(); });
  return w;
}

bool MovieWriter::openVideo(const VideoSource &src, QString *error) {
  vsrc_ = src;
  const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
  if (!codec)
    codec = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (!codec) {
    *error = QStringLiteral("No H.264 encoder is available.");
    return false;
  }
  venc_ = avcodec_alloc_context3(codec);
  // 4:2:0 needs even sides: an odd last column or row is left out.
  venc_->width = src.width & ~1;
  venc_->height = src.height & ~1;
  venc_->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick is one frame slot, so a video pts is simply the slot number.
  venc_->time_base = AVRational{1, fps_};
  venc_->framerate = AVRational{fps_, 1};
  // Asks for a key frame at least every two seconds, for example every 60 frames at 30 fps, which
  // bounds how far a player must decode when seeking.
  venc_->gop_size = fps_ * 2;
  // Some containers keep the codec headers in the file header instead of the stream; the encoder
  // must know this before it is opened.
  if (out_->oformat->flags & AVFMT_GLOBALHEADER)
    venc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // The results are not checked, so an H.264 encoder without these private options still opens
  // with its own defaults.
  av_opt_set(venc_->priv_data, "preset", options_.preset.toUtf8().constData(), 0);
  av_opt_set_int(venc_->priv_data, "crf", options_.crf, 0);
  int rc = avcodec_open2(venc_, codec, nullptr);
  if (rc < 0 || venc_->width <= 0 || venc_->height <= 0) {
    *error = QStringLiteral("The video encoder could not be started: %1").arg(averror(rc));
    return false;
  }
  vst_ = avformat_new_stream(out_, nullptr);
  avcodec_parameters_from_context(vst_->codecpar, venc_);
  vst_->time_base = venc_->time_base;
  vst_->avg_frame_rate = venc_->framerate;
  yuv_.reset(av_frame_alloc());
  yuv_->format = AV_PIX_FMT_YUV420P;
  yuv_->width = venc_->width;
  yuv_->height = venc_->height;
  av_frame_get_buffer(yuv_.get(), 0);
  return true;
}

// Sets up the AAC encoder, the converter from the device's format and the buffer between them. The
// sample rate is kept, and more than two channels are mixed down to stereo.
bool MovieWriter::openAudio(const AudioSource &src, QString *error) {
  av_channel_layout_copy(&asrc_.layout, &src.layout);
  asrc_.sampleRate = src.sampleRate;
  asrc_.format = src.format;
  const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) {
    *error = QStringLiteral("No AAC encoder is available.");
    return false;
  }
  aenc_ = avcodec_alloc_context3(codec);
  aenc_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  aenc_->sample_rate = src.sampleRate;
  if (src.layout.nb_channels > 2 || src.layout.nb_channels <= 0)
    av_channel_layout_default(&aenc_->ch_layout, 2);
  else
    av_channel_layout_copy(&aenc_->ch_layout, &src.layout);
  // A device may give only a channel count without speaker positions; the default layout for that
  // count is filled in, here and for the converter's input below.
  if (aenc_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&aenc_->ch_layout, aenc_->ch_layout.nb_channels);
  aenc_->bit_rate = 128000;
  aenc_->time_base = AVRational{1, src.sampleRate};
  if (out_->oformat->flags & AVFMT_GLOBALHEADER)
    aenc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int rc = avcodec_open2(aenc_, codec, nullptr);
  if (rc < 0) {
    *error = QStringLiteral("The audio encoder could not be started: %1").arg(averror(rc));
    return false;
  }
  AVChannelLayout in{};
  av_channel_layout_copy(&in, &src.layout);
  if (in.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&in, in.nb_channels);
  rc = swr_alloc_set_opts2(&swr_, &aenc_->ch_layout, AV_SAMPLE_FMT_FLTP, aenc_->sample_rate, &in,
                           src.format, src.sampleRate, 0, nullptr);
  av_channel_layout_uninit(&in);
  if (rc < 0 || swr_init(swr_) < 0) {
    *error = QStringLiteral("The sound cannot be converted for the movie.");
    return false;
  }
  // Devices deliver blocks of varying length while the encoder wants frame_size samples at a time,
  // so the buffer evens them out. It grows when needed; this is just the starting size.
  fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, aenc_->ch_layout.nb_channels,
                              aenc_->frame_size > 0 ? aenc_->frame_size * 4 : 4096);
  ast_ = avformat_new_stream(out_, nullptr);
  avcodec_parameters_from_context(ast_->codecpar, aenc_);
  ast_->time_base = aenc_->time_base;
  return true;
}

MovieWriter::~MovieWriter() {
  discard();
  av_channel_layout_uninit(&asrc_.layout);
}

// Turns a capture time into microseconds of movie time, or -1 for a frame that must not be
// recorded. With a start at 10 s and 2 s spent paused, a frame captured at 15 s lands at 3 s. The
// caller must hold m_.
qint64 MovieWriter::movieClock(qint64 capturedUs) const {
  if (pauseStartUs_ >= 0 || capturedUs < startUs_)
    return -1;
  return capturedUs - startUs_ - pausedTotalUs_;
}

void MovieWriter::pushVideo(const AVFrame *frame, qint64 capturedUs) {
  if (!venc_)
    return;
  std::lock_guard lock(m_);
  const qint64 t = movieClock(capturedUs);
  if (t < 0 || ended_)
    return;
  if (stats_.firstFrameLatencyUs < 0)
    stats_.firstFrameLatencyUs = capturedUs - startUs_;
  ++stats_.framesCaptured;
  // At 30 fps, 30 waiting frames are the limit. The new frame is dropped, not an old one, which
  // bounds memory when the encoder falls behind.
  if (queuedVideo_ >= fps_ * kMaxQueuedVideoSeconds) {
    ++stats_.framesDropped;
    return;
  }
  // The clone takes its own reference to the frame data, so the reader can release its frame at
  // once.
  Item item{Item::Video, std::unique_ptr<AVFrame, FrameDeleter>(av_frame_clone(frame)), t};
  if (!item.frame)
    return;
  ++queuedVideo_;
  queue_.push_back(std::move(item));
  cv_.notify_one();
}

// Has no queue limit like the video: sound is timed by counting samples, so a lost block would
// move all later sound forward.
void MovieWriter::pushAudio(const AVFrame *frame, qint64 capturedUs) {
  if (!aenc_)
    return;
  std::lock_guard lock(m_);
  const qint64 t = movieClock(capturedUs);
  if (t < 0 || ended_)
    return;
  Item item{Item::Audio, std::unique_ptr<AVFrame, FrameDeleter>(av_frame_clone(frame)), t};
  if (!item.frame)
    return;
  queue_.push_back(std::move(item));
  cv_.notify_one();
}

void MovieWriter::pause() {
  std::lock_guard lock(m_);
  // A repeated pause keeps the first start time, so the whole pause is counted.
  if (pauseStartUs_ < 0)
    pauseStartUs_ = nowUs();
}

void MovieWriter::resume() {
  std::lock_guard lock(m_);
  if (pauseStartUs_ >= 0) {
    // The length of the pause is taken off every later frame time, so the movie continues without
    // a gap.
    pausedTotalUs_ += nowUs() - pauseStartUs_;
    pauseStartUs_ = -1;
  }
}

bool MovieWriter::paused() const {
  std::lock_guard lock(m_);
  return pauseStartUs_ >= 0;
}

RecordingStats MovieWriter::stats() const {
  std::lock_guard lock(m_);
  return stats_;
}

// The End item goes behind the frames already queued, so those are still encoded. Returns at once;
// done is called later on the writer's thread. After an earlier finish() or discard() the call has
// no effect.
void MovieWriter::finish(Finished done) {
  std::lock_guard lock(m_);
  if (ended_)
    return;
  ended_ = true;
  done_ = std::move(done);
  queue_.push_back(Item{Item::End, nullptr, 0});
  cv_.notify_one();
}

// Drops the waiting frames, has the file deleted and waits for the thread. After finish() it
// cancels nothing and only waits for the movie to be completed, which is what the destructor
// relies on.
void MovieWriter::discard() {
  {
    std::lock_guard lock(m_);
    if (!ended_) {
      ended_ = true;
      discarded_ = true;
      queue_.clear();
      queuedVideo_ = 0;
      queue_.push_back(Item{Item::End, nullptr, 0});
      cv_.notify_one();
    }
  }
  // Joined without holding m_, because run() needs that mutex to reach its end.
  if (thread_.joinable())
    thread_.join();
}

void MovieWriter::run() {
  for (;;) {
    Item item;
    {
      std::unique_lock lock(m_);
      cv_.wait(lock, [this] { return !queue_.empty(); });
      item = std::move(queue_.front());
      queue_.pop_front();
      if (item.kind == Item::Video)
        --queuedVideo_;
    }
    if (item.kind == Item::End)
      break;
    // Items are still taken out after an error, so the queue cannot pile up and the End item is
    // reached.
    if (!writeError_.isEmpty())
      continue; // a failed write ends the movie at the finish
    if (item.kind == Item::Video)
      encodeVideo(item.frame.get(), item.recordUs);
    else
      encodeAudio(item.frame.get());
  }
  bool discarded;
  Finished done;
  {
    std::lock_guard lock(m_);
    discarded = discarded_;
    done = std::move(done_);
  }
  if (!discarded && writeError_.isEmpty()) {
    if (aenc_) {
      // The last samples, fewer than a full block, go to the encoder first; the null frame then
      // makes it release what it holds back.
      drainAudioFifo(true);
      sendAndWrite(aenc_, ast_, nullptr);
    }
    if (venc_)
      sendAndWrite(venc_, vst_, nullptr);
  }
  const QString error = close(!discarded && writeError_.isEmpty());
  if (discarded) {
    QFile::remove(path_);
    return;
  }
  // Called without m_, so the callback may ask for stats(). An empty error means success, and the
  // first write error takes precedence over one from closing.
  if (done)
    done(path_, writeError_.isEmpty() ? error : writeError_);
}

// Places the frame in a slot of the fixed frame rate. At 30 fps, 40,000 µs is 1.2 and goes to slot
// 1, 45,000 µs is 1.35 and is skipped as a second frame for slot 1, and 100,000 µs goes to slot 3,
// with slot 2 counted as dropped.
void MovieWriter::encodeVideo(AVFrame *frame, qint64 recordUs) {
  const qint64 pts = std::llround(double(recordUs) * fps_ / 1e6);
  if (pts <= lastPts_)
    return; // a second frame in the same slot
  // The source size given is the encoder's, not the frame's, so an odd last row or column is cut
  // off instead of scaled in.
  sws_ = sws_getCachedContext(sws_, venc_->width, venc_->height, AVPixelFormat(frame->format),
                              venc_->width, venc_->height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr,
                              nullptr, nullptr);
  // A frame smaller than the movie would be read past its end by the conversion.
  if (!sws_ || frame->width < venc_->width || frame->height < venc_->height)
    return;
  // The encoder may still hold the previous picture's buffer; this gives yuv_ a new one in that
  // case instead of overwriting it.
  if (av_frame_make_writable(yuv_.get()) < 0)
    return;
  sws_scale(sws_, frame->data, frame->linesize, 0, venc_->height, yuv_->data, yuv_->linesize);
  {
    std::lock_guard lock(m_);
    if (lastPts_ >= 0 && pts > lastPts_ + 1)
      stats_.framesDropped += pts - lastPts_ - 1;
    ++stats_.framesWritten;
    // Counts the slot just filled as well: pts 89 at 30 fps is 90 / 30 = 3 seconds.
    stats_.videoSeconds = double(pts + 1) / fps_;
  }
  lastPts_ = pts;
  yuv_->pts = pts;
  sendAndWrite(venc_, vst_, yuv_.get());
}

void MovieWriter::encodeAudio(AVFrame *frame) {
  // This is an upper limit that includes samples held back in the converter; swr_convert() returns
  // how many really came out.
  const int out = swr_get_out_samples(swr_, frame->nb_samples);
  if (out <= 0)
    return;
  uint8_t **buffers = nullptr;
  if (av_samples_alloc_array_and_samples(&buffers, nullptr, aenc_->ch_layout.nb_channels, out,
                                         AV_SAMPLE_FMT_FLTP, 0) < 0)
    return;
  const int got = swr_convert(
      swr_, buffers, out, const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
  if (got > 0)
    av_audio_fifo_write(fifo_, reinterpret_cast<void **>(buffers), got);
  // The samples and the array of plane pointers are two allocations, and the samples must go first
  // because they are reached through the array.
  av_freep(&buffers[0]);
  av_freep(&buffers);
  drainAudioFifo(false);
}

// Sends full blocks and leaves the rest for later: with a block of 1024 and 2500 samples waiting,
// two blocks go out and 452 stay. With flush set, the rest is sent too, as a short last block.
void MovieWriter::drainAudioFifo(bool flush) {
  const int size = aenc_->frame_size > 0 ? aenc_->frame_size : 1024;
  while (av_audio_fifo_size(fifo_) >= size || (flush && av_audio_fifo_size(fifo_) > 0)) {
    const int n = std::min(size, av_audio_fifo_size(fifo_));
    std::unique_ptr<AVFrame, FrameDeleter> f(av_frame_alloc());
    f->nb_samples = n;
    f->format = AV_SAMPLE_FMT_FLTP;
    f->sample_rate = aenc_->sample_rate;
    av_channel_layout_copy(&f->ch_layout, &aenc_->ch_layout);
    if (av_frame_get_buffer(f.get(), 0) < 0)
      return;
    av_audio_fifo_read(fifo_, reinterpret_cast<void **>(f->data), n);
    // Muting writes silence instead of leaving the sound out, so the track keeps its length and
    // timing.
    if (options_.audioMuted)
      for (int c = 0; c < f->ch_layout.nb_channels; ++c)
        std::fill_n(reinterpret_cast<float *>(f->extended_data[c]), n, 0.f);
    // The encoder's time base is one sample, so the running sample count is the pts.
    f->pts = audioPts_;
    audioPts_ += n;
    {
      std::lock_guard lock(m_);
      stats_.audioSamplesWritten = audioPts_;
      stats_.audioSeconds = double(audioPts_) / aenc_->sample_rate;
    }
    sendAndWrite(aenc_, ast_, f.get());
  }
}

// Gives one frame to the encoder and writes each packet that is ready; a null frame starts the
// final draining. Needing more input and being fully drained are both normal ends and return 0.
int MovieWriter::sendAndWrite(AVCodecContext *enc, AVStream *st, AVFrame *frame) {
  int rc = avcodec_send_frame(enc, frame);
  if (rc < 0 && rc != AVERROR_EOF)
    return rc;
  while ((rc = avcodec_receive_packet(enc, pkt_.get())) >= 0) {
    // The muxer may have changed the stream's time base when writing the header. If it chose
    // 1/15360, pts 3 in units of 1/30 becomes 1536.
    av_packet_rescale_ts(pkt_.get(), enc->time_base, st->time_base);
    pkt_->stream_index = st->index;
    // Takes over the packet's data and leaves pkt_ blank, ready for the next round.
    const int w = av_interleaved_write_frame(out_, pkt_.get());
    if (w < 0 && writeError_.isEmpty())
      writeError_ = QStringLiteral("The movie could not be written: %1").arg(averror(w));
  }
  return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF ? 0 : rc;
}

// Also copes with a writer that create() only half built. The trailer is written only when ok is
// set, and the file must be closed before out_, which holds its handle, is freed.
QString MovieWriter::close(bool ok) {
  QString error;
  if (out_ && out_->pb && ok) {
    const int rc = av_write_trailer(out_);
    if (rc < 0)
      error = QStringLiteral("The movie could not be completed: %1").arg(averror(rc));
  }
  if (out_ && out_->pb)
    avio_closep(&out_->pb);
  avformat_free_context(out_);
  out_ = nullptr;
  avcodec_free_context(&venc_);
  avcodec_free_context(&aenc_);
  sws_freeContext(sws_);
  sws_ = nullptr;
  swr_free(&swr_);
  if (fifo_)
    av_audio_fifo_free(fifo_);
  fifo_ = nullptr;
  return error;
}

} // namespace recording::ffmpeg
