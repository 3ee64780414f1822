// Movie to MP4: decode → upright and fitted (libavfilter) → overlays →
// H.264, with the audio re-encoded as AAC beside it.
#include "platform/media/ffmpeg/Transcoder.h"

#include "platform/media/ffmpeg/Overlays.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform::media::ff {
namespace {

// Re-encodes a movie on two threads joined by a bounded queue. The reader thread demuxes, decodes
// the video and runs it through the filters and overlays, while audio packets pass through it
// untouched. The calling thread takes both from the queue, encodes the frames, does all the audio
// work and writes the output. Both tracks must be opened before the header is written, and both
// encoders are flushed after the reader has been joined. The video object is used from both
// threads at once, which works because each side keeps to its own members.
struct GraphCloser {
  void operator()(AVFilterGraph *g) const { avfilter_graph_free(&g); }
};
struct ResamplerCloser {
  void operator()(SwrContext *s) const { swr_free(&s); }
};
struct FifoCloser {
  void operator()(AVAudioFifo *f) const { av_audio_fifo_free(f); }
};

// Between the reader thread and the encoding thread: prepared video frames
// and audio packets in file order. At most kFrames video frames wait.
class ReadAhead {
public:
  static constexpr int kFrames = 3;
  struct Item {
    Frame frame;   // a video frame ready to encode, or
    Packet packet; // an audio packet
  };
  // Blocks while full; false once stopped.
  bool push(Item item) {
    std::unique_lock lock(mutex_);
    // Noted before the item is moved into the queue, since its frame pointer is null afterwards.
    const bool isFrame = item.frame != nullptr;
    // Video frames alone count against the limit. With three frames waiting, a fourth blocks here
    // while an audio packet still goes in.
    changed_.wait(lock, [&] { return stopped_ || !isFrame || frames_ < kFrames; });
    if (stopped_)
      return false;
    frames_ += isFrame;
    items_.push_back(std::move(item));
    // Reader and encoder wait on the same condition with different predicates, so each change
    // wakes both to look again.
    changed_.notify_all();
    return true;
  }
  // The next item; nothing once the reader has closed and all is taken.
  std::optional<Item> pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || closed_ || !items_.empty(); });
    // After close() the remaining items are still handed out, and the end shows once the queue is
    // empty. After stop() they are left behind, because the consumer has given up.
    if (items_.empty() || stopped_)
      return std::nullopt;
    Item item = std::move(items_.front());
    items_.pop_front();
    frames_ -= item.frame != nullptr;
    changed_.notify_all();
    return item;
  }
  // Called by the producer at its end, failed or not; without it pop() would wait forever on an
  // empty queue.
  void close() { set(closed_); }
  // Called when the consumer leaves. It releases a producer blocked in push(), which then gets
  // false.
  void stop() { set(stopped_); }

private:
  // The flag changes under the mutex, so a waiter cannot miss it between testing its condition and
  // going to sleep.
  void set(bool &flag) {
    std::lock_guard lock(mutex_);
    flag = true;
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> items_;
  int frames_ = 0;
  bool closed_ = false, stopped_ = false;
};

// The video: filter graph, overlays and encoder.
class VideoPath {
public:
  // The order matters: the graph needs the decoder's picture format and the rotation, and the
  // encoder takes its time base from the finished graph. The overlays are prepared for the output
  // size, since they are drawn after scaling and padding.
  std::optional<MediaError> open(const TranscodeSpec &spec, AVFormatContext *input, int index,
                                 AVFormatContext *output, int threads) {
    stream_ = input->streams[index];
    Result<Codec> decoder = openDecoder(stream_, threads);
    if (!decoder)
      return decoder.error();
    decoder_ = std::move(decoder.value());
    size_ = spec.size;
    rotation_ = streamRotation(stream_);
    if (auto error = openGraph())
      return error;
    if (auto error = overlays_.prepare(spec.overlays, size_))
      return error;
    return openEncoder(spec, output);
  }

  // Frames ready to encode: upright, fitted, overlays drawn, times from 0.
  using FrameSink = std::function<std::optional<MediaError>(Frame)>;

  // Decodes one packet of the input (nullptr: the end) into the sink.
  std::optional<MediaError> feed(const AVPacket *packet, const FrameSink &sink) {
    return decodePacket(
        decoder_.get(), packet,
        [&](AVFrame *frame) -> std::optional<MediaError> {
          // The decoder's best estimate stands in for the frame's own time, which some files leave
          // out. It is in the stream's time base, the one the graph's source was set up with.
          frame->pts = frame->best_effort_timestamp;
          // Without flags the graph takes over the frame's reference, so the decoder's frame is
          // empty afterwards.
          if (const int rc = av_buffersrc_add_frame_flags(source_, frame, 0); rc < 0)
            return codecError(QStringLiteral("The video filters refused a frame"), rc);
          return drainGraph(sink);
        },
        [&] { return finishGraph(sink); });
  }

  // Runs on the encoding thread while feed() runs on the reader thread. It touches the encoder,
  // the output track and lastTime_, none of which feed() uses.
  std::optional<MediaError> encode(AVFrame *frame, AVFormatContext *output) {
    // Frame times are in the encoder's time base, as that was copied from the graph's sink.
    lastTime_ = double(frame->pts) * av_q2d(encoder_->time_base);
    return encodeAndWrite(encoder_.get(), frame, output, out_);
  }
  std::optional<MediaError> flushEncoder(AVFormatContext *output) {
    return encodeAndWrite(encoder_.get(), nullptr, output, out_);
  }

  // Seconds of video encoded so far.
  double position() const { return lastTime_; }

private:
  std::optional<MediaError> openGraph() {
    graph_.reset(avfilter_graph_alloc());
    if (!graph_)
      return codecError(QStringLiteral("No memory for the video filters"), 0);
    graph_->nb_threads = 1;
    // A numerator of 0 means that the pixel shape is unknown; such pixels are taken as square.
    const AVRational sar =
        decoder_->sample_aspect_ratio.num ? decoder_->sample_aspect_ratio : AVRational{1, 1};
    const QByteArray args =
        QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=%6/%7")
            .arg(decoder_->width)
            .arg(decoder_->height)
            .arg(int(decoder_->pix_fmt))
            .arg(stream_->time_base.num)
            .arg(stream_->time_base.den)
            .arg(sar.num)
            .arg(sar.den)
            .toLatin1();
    int rc = avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in",
                                          args.constData(), nullptr, graph_.get());
    if (rc >= 0)
      rc = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr,
                                        nullptr, graph_.get());
    if (rc < 0)
      return codecError(QStringLiteral("The video filters could not be set up"), rc);
    // Turn upright, square the pixels, fit inside the size, centre on black.
    QString chain;
    // Rotation comes first, so that the later steps measure the upright picture. A quarter turn
    // also inverts the pixel aspect that the graph carries along, and the scale step below reads
    // it from there.
    if (rotation_ == 90)
      chain += QStringLiteral("transpose=clock,");
    else if (rotation_ == 180)
      chain += QStringLiteral("hflip,vflip,");
    else if (rotation_ == 270)
      chain += QStringLiteral("transpose=cclock,");
    // Stretches the width until pixels are square, rounded down to an even number. A picture 720
    // wide with 16:15 pixels becomes 720 * 16 / 15 = 768 wide.
    if (sar.num != sar.den)
      chain += QStringLiteral("scale=trunc(iw*sar/2)*2:ih,setsar=1,");
    // The picture is scaled until it just fits, then padded to the exact size. For a target of
    // 1280x720, a 640x480 picture becomes 960x720 with (1280 - 960) / 2 = 160 black columns on
    // each side. Even sizes are needed because yuv420p stores colour at half the width and height.
    chain += QStringLiteral("scale=w=%1:h=%2:force_original_aspect_ratio=decrease:"
                            "force_divisible_by=2:flags=bicubic,"
                            "pad=%1:%2:(ow-iw)/2:(oh-ih)/2:black,setsar=1,format=yuv420p")
                 .arg(size_.width())
                 .arg(size_.height());
    // The names are seen from outside the chain: the source's output feeds the chain's open input
    // "in", and the chain's open output "out" feeds the sink. The names are duplicated because
    // freeing the lists frees them too.
    AVFilterInOut *outputs = avfilter_inout_alloc();
    AVFilterInOut *inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    rc = avfilter_graph_parse_ptr(graph_.get(), chain.toLatin1().constData(), &inputs, &outputs,
                                  nullptr);
    // Parsing may leave entries in either list, so both are freed before its result is looked at.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (rc >= 0)
      rc = avfilter_graph_config(graph_.get(), nullptr);
    if (rc < 0)
      return codecError(QStringLiteral("The video filters could not be set up"), rc);
    return std::nullopt;
  }

  std::optional<MediaError> openEncoder(const TranscodeSpec &spec, AVFormatContext *output) {
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
      return codecError(QStringLiteral("No H.264 encoder is available"), 0);
    encoder_.reset(avcodec_alloc_context3(codec));
    AVCodecContext *e = encoder_.get();
    e->width = size_.width();
    e->height = size_.height();
    e->pix_fmt = AV_PIX_FMT_YUV420P;
    e->sample_aspect_ratio = {1, 1};
    // Sharing the sink's time base lets filtered frames go to the encoder without converting their
    // times.
    e->time_base = av_buffersink_get_time_base(sink_);
    // The average rate is preferred and the stream's base rate is the fallback. If neither is
    // usable the rate stays unset, and the frame times alone carry the timing.
    AVRational rate =
        stream_->avg_frame_rate.num > 0 ? stream_->avg_frame_rate : stream_->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
      e->framerate = rate;
    // MP4 keeps the codec's parameter sets in its header, so the encoder must supply them when it
    // opens instead of repeating them in the stream.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
      e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary *options = nullptr;
    // Six threads at half ffmpeg's memory (bench/media). Ten frames of
    // look-ahead give the PSNR of 20 or 40 (within 0.05 dB) on moving
    // pictures. x264 gives six threads one look-ahead thread, and that
    // thread alone was busy the whole export while the others waited for
    // it; with two (what x264 picks for ffmpeg's twelve) it is 12 % faster.
    boundX264(e, &options,
              {.maxThreads = 6, .lookahead = 10, .syncLookahead = 2, .lookaheadThreads = 2});
    // A positive crf selects constant quality; otherwise the encoder aims at the given bit rate.
    if (spec.crf > 0)
      av_dict_set_int(&options, "crf", spec.crf, 0);
    else
      e->bit_rate = spec.videoBitRate;
    if (!spec.profile.isEmpty())
      av_dict_set(&options, "profile", spec.profile.toLatin1().constData(), 0);
    if (spec.level > 0)
      e->level = spec.level;
    const int rc = avcodec_open2(e, codec, &options);
    // Opening takes out the options it used, and the rest still has to be freed, on failure as
    // well.
    av_dict_free(&options);
    if (rc < 0)
      return codecError(QStringLiteral("The H.264 encoder could not be opened"), rc);
    out_ = avformat_new_stream(output, nullptr);
    if (!out_)
      return codecError(QStringLiteral("No memory for the video track"), 0);
    // Copied after opening, because the encoder's header data exists only from then on.
    avcodec_parameters_from_context(out_->codecpar, e);
    out_->time_base = e->time_base;
    if (rate.num > 0 && rate.den > 0)
      out_->avg_frame_rate = rate;
    return std::nullopt;
  }

  // Takes out every frame the graph has ready. One frame put in may yield none or several, so this
  // loops until the graph asks for more input or reports its end.
  std::optional<MediaError> drainGraph(const FrameSink &sink) {
    const AVRational tb = av_buffersink_get_time_base(sink_);
    // The stream's start is converted to the graph's time base, so that it can be subtracted from
    // the filtered times.
    const int64_t start = stream_->start_time != AV_NOPTS_VALUE
                              ? av_rescale_q(stream_->start_time, stream_->time_base, tb)
                              : 0;
    for (;;) {
      Frame filtered = newFrame();
      int rc = av_buffersink_get_frame(sink_, filtered.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
        return std::nullopt;
      if (rc < 0)
        return codecError(QStringLiteral("The video filters failed"), rc);
      // Times must rise strictly. With a start of 1800, frames at 1800 and 5400 become 0 and 3600;
      // a second frame at 5400 gives 3600 again and is dropped, as is one from before the start.
      if (filtered->pts == AV_NOPTS_VALUE || filtered->pts - start <= lastPts_)
        continue; // a frame without time or out of order is dropped
      filtered->pts -= start;
      lastPts_ = filtered->pts;
      const double t = double(filtered->pts) * av_q2d(tb);
      if (overlays_.activeAt(t)) {
        // A filtered frame may share its pixels with another reference. Drawing needs a copy of
        // its own, made only when an overlay shows at this moment.
        if ((rc = av_frame_make_writable(filtered.get())) < 0)
          return codecError(QStringLiteral("No memory for a frame"), rc);
        overlays_.blend(filtered.get(), t);
      }
      // The frame still carries the picture type from the source. Left in place, it could force
      // that type on the encoder instead of letting it choose.
      filtered->pict_type = AV_PICTURE_TYPE_NONE;
      if (auto error = sink(std::move(filtered)))
        return error;
    }
  }

  // Ends the graph's input with a null frame and collects what the filters still hold. The flag
  // keeps a repeated end from flushing the graph twice.
  std::optional<MediaError> finishGraph(const FrameSink &sink) {
    if (finished_)
      return std::nullopt;
    finished_ = true;
    if (const int rc = av_buffersrc_add_frame_flags(source_, nullptr, 0); rc < 0)
      return codecError(QStringLiteral("The video filters could not be flushed"), rc);
    return drainGraph(sink);
  }

  AVStream *stream_ = nullptr;
  AVStream *out_ = nullptr;
  Codec decoder_, encoder_;
  std::unique_ptr<AVFilterGraph, GraphCloser> graph_;
  // Both belong to graph_ and are freed with it.
  AVFilterContext *source_ = nullptr, *sink_ = nullptr;
  OverlayBlender overlays_;
  QSize size_;
  int rotation_ = 0;
  // In the graph's time base, counted from the start. It begins at -1 so that a first frame at 0
  // passes the test for rising times.
  int64_t lastPts_ = -1;
  double lastTime_ = 0;
  bool finished_ = false;
};

// The audio: decoded, resampled to planar float at the target rate and at
// most two channels, cut into the encoder's frames, encoded as AAC.
class AudioPath {
public:
  std::optional<MediaError> open(const TranscodeSpec &spec, AVFormatContext *input, int index,
                                 AVFormatContext *output) {
    stream_ = input->streams[index];
    Result<Codec> decoder = openDecoder(stream_, 1);
    if (!decoder)
      return decoder.error();
    decoder_ = std::move(decoder.value());
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
      return codecError(QStringLiteral("No AAC encoder is available"), 0);
    encoder_.reset(avcodec_alloc_context3(codec));
    AVCodecContext *e = encoder_.get();
    // A requested channel count is used as it is. Otherwise the source's count is held between 1
    // and 2, so a source with six channels is mixed down to two.
    const int channels = spec.audioChannels > 0 ? spec.audioChannels
                                                : std::clamp(decoder_->ch_layout.nb_channels, 1, 2);
    av_channel_layout_default(&e->ch_layout, channels);
    e->sample_rate = supportedRate(codec, spec.audioSampleRate > 0 ? spec.audioSampleRate
                                                                   : decoder_->sample_rate);
    e->sample_fmt = AV_SAMPLE_FMT_FLTP;
    e->bit_rate = spec.audioBitRate;
    // One tick is one sample, which lets nextPts_ advance by plain sample counts.
    e->time_base = {1, e->sample_rate};
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
      e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(e, codec, nullptr);
    if (rc < 0)
      return codecError(QStringLiteral("The AAC encoder could not be opened"), rc);
    out_ = avformat_new_stream(output, nullptr);
    if (!out_)
      return codecError(QStringLiteral("No memory for the audio track"), 0);
    avcodec_parameters_from_context(out_->codecpar, e);
    out_->time_base = e->time_base;
    // Room for four encoder frames to begin with, 4096 samples at a frame size of 1024. The queue
    // grows by itself when a write needs more.
    fifo_.reset(av_audio_fifo_alloc(e->sample_fmt, channels, std::max(e->frame_size, 1024) * 4));
    if (!fifo_)
      return codecError(QStringLiteral("No memory for the audio"), 0);
    return std::nullopt;
  }

  AVStream *inputStream() const { return stream_; }

  // The whole audio chain runs inside this call, on the encoding thread: decode, resample, queue,
  // encode and write. A null packet ends the track and flushes each stage.
  std::optional<MediaError> feed(const AVPacket *packet, AVFormatContext *output) {
    return decodePacket(
        decoder_.get(), packet, [&](AVFrame *frame) { return resample(frame, output); },
        [&] { return finish(output); });
  }

private:
  // Picks the offered rate nearest to the wanted one. With 44100 and 48000 on offer, 47000 gives
  // 48000, being 1000 away instead of 2900. On a tie the earlier entry stays. The list ends with
  // 0, and no list at all means that the wanted rate is tried as it is.
  static int supportedRate(const AVCodec *codec, int wanted) {
    if (!codec->supported_samplerates)
      return wanted;
    int best = 44100, distance = INT_MAX;
    for (const int *r = codec->supported_samplerates; *r; ++r)
      if (std::abs(*r - wanted) < distance)
        best = *r, distance = std::abs(*r - wanted);
    return best;
  }

  // A null frame drains the samples the resampler holds back. It is valid only once a first frame
  // has set the resampler up, since the set-up reads the frame.
  std::optional<MediaError> resample(const AVFrame *frame, AVFormatContext *output) {
    AVCodecContext *e = encoder_.get();
    // Set up from the first decoded frame, which shows the actual sample format, rate and layout.
    if (!resampler_) {
      AVChannelLayout in{};
      // Some sources give a channel count without saying which speakers are meant. The default
      // layout for that count is assumed, as the resampler needs a known one to mix.
      if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0)
        av_channel_layout_default(
            &in, std::max(frame->ch_layout.nb_channels, decoder_->ch_layout.nb_channels));
      else
        av_channel_layout_copy(&in, &frame->ch_layout);
      SwrContext *raw = nullptr;
      int rc = swr_alloc_set_opts2(&raw, &e->ch_layout, e->sample_fmt, e->sample_rate, &in,
                                   AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
      av_channel_layout_uninit(&in);
      // Ownership is taken before the result is checked, so a resampler that fails to start is
      // freed too.
      resampler_.reset(raw);
      if (rc < 0 || (rc = swr_init(raw)) < 0)
        return codecError(QStringLiteral("The audio could not be resampled"), rc);
      // The audio keeps its offset from the start of the movie.
      if (frame->pts != AV_NOPTS_VALUE) {
        const int64_t start = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;
        nextPts_ = std::max<int64_t>(
            0, av_rescale_q(frame->pts - start, stream_->time_base, e->time_base));
      }
    }
    // An upper bound that includes samples held from earlier calls; swr_convert() returns how many
    // were really made.
    const int room = swr_get_out_samples(resampler_.get(), frame ? frame->nb_samples : 0);
    if (room <= 0)
      return std::nullopt;
    uint8_t **buffer = nullptr;
    int rc = av_samples_alloc_array_and_samples(&buffer, nullptr, e->ch_layout.nb_channels, room,
                                                e->sample_fmt, 0);
    if (rc < 0)
      return codecError(QStringLiteral("No memory for the audio"), rc);
    const int made =
        swr_convert(resampler_.get(), buffer, room,
                    frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr,
                    frame ? frame->nb_samples : 0);
    if (made > 0)
      av_audio_fifo_write(fifo_.get(), reinterpret_cast<void **>(buffer), made);
    // The first pointer holds the samples of all channels, and the second is the array of
    // pointers. Both go before the error check, so a failed conversion leaks nothing.
    av_freep(&buffer[0]);
    av_freep(&buffer);
    if (made < 0)
      return codecError(QStringLiteral("The audio could not be resampled"), made);
    return encodeFifo(output, false);
  }

  // Decoded frames rarely match the encoder's frame size, so samples are regrouped here. With 2500
  // queued and a size of 1024, two full frames go out and 452 samples wait for more. When last is
  // set, they leave as a short final frame.
  std::optional<MediaError> encodeFifo(AVFormatContext *output, bool last) {
    AVCodecContext *e = encoder_.get();
    const int frameSize = e->frame_size > 0 ? e->frame_size : 1024;
    while (av_audio_fifo_size(fifo_.get()) >= frameSize ||
           (last && av_audio_fifo_size(fifo_.get()) > 0)) {
      Frame frame = newFrame();
      frame->nb_samples = std::min(frameSize, av_audio_fifo_size(fifo_.get()));
      av_channel_layout_copy(&frame->ch_layout, &e->ch_layout);
      frame->format = e->sample_fmt;
      frame->sample_rate = e->sample_rate;
      int rc = av_frame_get_buffer(frame.get(), 0);
      if (rc < 0)
        return codecError(QStringLiteral("No memory for the audio"), rc);
      av_audio_fifo_read(fifo_.get(), reinterpret_cast<void **>(frame->data), frame->nb_samples);
      // Times come from the running sample count, so each frame begins exactly where the one
      // before it ended.
      frame->pts = nextPts_;
      nextPts_ += frame->nb_samples;
      if (auto error = encodeAndWrite(e, frame.get(), output, out_))
        return error;
    }
    return std::nullopt;
  }

  // The stages are emptied in the order sound passes through them: resampler, queue, encoder.
  // Another order would lose the tail of the track. A track that yielded no frame has no resampler
  // to drain.
  std::optional<MediaError> finish(AVFormatContext *output) {
    if (finished_)
      return std::nullopt;
    finished_ = true;
    if (resampler_)
      if (auto error = resample(nullptr, output))
        return error;
    if (auto error = encodeFifo(output, true))
      return error;
    return encodeAndWrite(encoder_.get(), nullptr, output, out_);
  }

  AVStream *stream_ = nullptr;
  AVStream *out_ = nullptr;
  Codec decoder_, encoder_;
  std::unique_ptr<SwrContext, ResamplerCloser> resampler_;
  std::unique_ptr<AVAudioFifo, FifoCloser> fifo_;
  // The next encoder frame's time in samples, given a starting value once and then counted up.
  int64_t nextPts_ = 0;
  bool finished_ = false;
};

// The reader thread's work: every packet of the movie in file order, the
// video decoded and prepared, the audio passed on as packets.
std::optional<MediaError> readAll(AVFormatContext *input, int videoIndex, int audioIndex,
                                  VideoPath &video, ReadAhead &queue) {
  const VideoPath::FrameSink sink = [&queue](Frame frame) -> std::optional<MediaError> {
    // A refused push means the encoding side has left, so the reader stops as if cancelled.
    if (!queue.push({std::move(frame), nullptr}))
      return cancelled();
    return std::nullopt;
  };
  Packet packet = newPacket();
  int rc = 0;
  while ((rc = av_read_frame(input, packet.get())) >= 0) {
    std::optional<MediaError> error;
    if (packet->stream_index == videoIndex) {
      error = video.feed(packet.get(), sink);
    } else if (packet->stream_index == audioIndex) {
      Packet audio = newPacket();
      // Moving leaves the reading packet blank and ready for reuse, so the unref below does
      // nothing to the queued audio.
      av_packet_move_ref(audio.get(), packet.get());
      if (!queue.push({nullptr, std::move(audio)}))
        error = cancelled();
    }
    av_packet_unref(packet.get());
    if (error)
      return error;
  }
  // The loop ends on any negative code, and only the end-of-file code counts as a full read.
  if (rc != AVERROR_EOF)
    return codecError(QStringLiteral("The movie could not be read to its end"), rc);
  // The end is passed on so that frames still inside the decoder and the filters reach the queue.
  return video.feed(nullptr, sink);
}

} // namespace

std::optional<MediaError> transcode(const TranscodeSpec &spec, JobControl &control) {
  Result<Input> opened = openInput(spec.source);
  if (!opened)
    return opened.error();
  AVFormatContext *input = opened.value().get();
  int videoIndex = -1;
  const MovieInfo info = describe(input, &videoIndex);
  if (videoIndex < 0)
    return MediaError{MediaErrorCode::NoVideo, QStringLiteral("The movie has no video track.")};
  // Asks for the audio track that goes best with the chosen video. A negative result means none,
  // and the movie is then written without sound.
  const int audioIndex = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);

  Result<Output> made = openOutput(spec.output, "mp4");
  if (!made)
    return made.error();
  AVFormatContext *output = made.value().get();

  // One decoding thread keeps ahead of the encoder (decoding is several
  // times faster than x264's medium preset) and leaves its memory to the
  // encoder's threads.
  VideoPath video;
  if (auto error = video.open(spec, input, videoIndex, output, 1))
    return error;
  std::optional<AudioPath> audio;
  if (audioIndex >= 0) {
    audio.emplace();
    if (auto error = audio->open(spec, input, audioIndex, output))
      return error;
  }
  // The demuxer may skip the packets of tracks marked this way, so they need not be read and
  // thrown away.
  for (unsigned i = 0; i < input->nb_streams; ++i)
    if (int(i) != videoIndex && int(i) != audioIndex)
      input->streams[i]->discard = AVDISCARD_ALL;

  AVDictionary *muxOptions = nullptr;
  // Moves the index ahead of the media data when the file is finished, so playback can begin
  // before the whole file has arrived.
  av_dict_set(&muxOptions, "movflags", "+faststart", 0);
  std::optional<MediaError> headerError = writeHeader(output, &muxOptions);
  av_dict_free(&muxOptions);
  if (headerError)
    return headerError;

  // A reader thread demuxes, decodes and prepares the video while this
  // thread encodes and writes, a few frames apart.
  ReadAhead queue;
  std::optional<MediaError> readError;
  // The thread works on locals of this function by reference, so it must be joined before any of
  // them goes away. readError is set before the queue closes.
  std::thread reader([&] {
    readError = readAll(input, videoIndex, audioIndex, video, queue);
    queue.close();
  });
  // Covers the early returns below. Stopping comes first, as the reader may be blocked on a full
  // queue and the join would then hang. Declared last, this is destroyed first, while the queue,
  // the tracks and the input still exist.
  struct Joiner {
    ReadAhead &queue;
    std::thread &reader;
    ~Joiner() {
      queue.stop();
      if (reader.joinable())
        reader.join();
    }
  } joiner{queue, reader};
  // An unknown length counts as one second, which avoids dividing by zero.
  const double duration = info.duration > 0 ? info.duration : 1;
  for (;;) {
    if (control.isCancelled())
      return cancelled();
    std::optional<ReadAhead::Item> item = queue.pop();
    // Either the movie is read through or the reader failed; readError tells which after the join.
    if (!item)
      break;
    std::optional<MediaError> error;
    if (item->frame)
      error = video.encode(item->frame.get(), output);
    else if (audio)
      error = audio->feed(item->packet.get(), output);
    if (error)
      return error;
    // 90 seconds of 120 give 0.75. The cap at 0.99 leaves the last step for flushing and the
    // trailer.
    control.setProgress(std::min(0.99, video.position() / duration));
  }
  // Joining makes readError readable here without a lock.
  reader.join();
  if (readError)
    return readError;
  // The encoder holds frames back for its look-ahead; they must be written before the trailer
  // closes the file.
  if (auto error = video.flushEncoder(output))
    return error;
  if (audio)
    if (auto error = audio->feed(nullptr, output))
      return error;
  // Flushing can take a while, so a cancel that arrived meanwhile is honoured before the file is
  // completed.
  if (control.isCancelled())
    return cancelled();
  return writeTrailer(output);
}

} // namespace platform::media::ff
