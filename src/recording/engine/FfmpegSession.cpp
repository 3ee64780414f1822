/*
 * Runs a capture session: up to one video and one audio reader deliver frames on their own
 * threads, which feed the preview callback, the level fields and the current MovieWriter. The
 * reader threads fetch the writer through writer(), so a recording can start or stop while frames
 * keep flowing. Starting a recording also starts the readers, while stopping one leaves them
 * running. A stopped writer finishes its file in the background and is kept in finishing_ until
 * the next startRecording() or the destructor lets go of it.
 */
#include "recording/engine/FfmpegSession.h"

#include "platform/media/ffmpeg/FrameImage.h"

#include <QFile>

namespace recording::ffmpeg {

namespace {
// A sound level older than this counts as no sound (the input stalled).
constexpr qint64 kLevelStaleUs = 1'000'000;
} // namespace

// The reader threads have to end before previewSws_ is freed, because onVideo() uses it without a
// lock.
FfmpegSession::~FfmpegSession() {
  discardRecording();
  stopRunning();
  std::vector<std::shared_ptr<MovieWriter>> finishing;
  {
    std::lock_guard lock(writerLock_);
    finishing.swap(finishing_);
  }
  finishing.clear(); // joins writers still finishing
  video_.reset();
  audio_.reset();
  sws_freeContext(previewSws_);
}

// The reader threads read callbacks_ without a lock, so they are stopped for the exchange and
// started again only if they ran before.
void FfmpegSession::setCallbacks(Callbacks callbacks) {
  const bool wasRunning = running_;
  stopRunning();
  callbacks_ = std::move(callbacks);
  if (wasRunning)
    startRunning();
}

// Puts a newly opened reader into the slot for its kind; a null input just empties the slot. It is
// refused during a recording because the writer's encoders were set up from the current decoders'
// size and format.
bool FfmpegSession::replaceInput(InputReader::Kind kind, const MediaInput &input, QString *error) {
  std::unique_ptr<InputReader> &slot = kind == InputReader::Kind::Video ? video_ : audio_;
  if (isRecording()) {
    if (error)
      *error = QStringLiteral("The inputs cannot change while recording.");
    return false;
  }
  if (input.isNull()) {
    slot.reset();
    return true;
  }
  if (slot && slot->input() == input)
    return true;
  // Opened while the old reader still exists, so that a failure leaves the old one untouched.
  std::unique_ptr<InputReader> fresh = InputReader::open(kind, input, error);
  if (!fresh && slot && slot->input().url == input.url && slot->input().format == input.format) {
    // The same device with other settings: it may allow one opening only.
    const MediaInput old = slot->input();
    slot.reset();
    fresh = InputReader::open(kind, input, error);
    if (!fresh) {
      QString ignored;
      // If even the old settings no longer open, the slot stays empty and the caller sees only the
      // error of the new input.
      slot = InputReader::open(kind, old, &ignored); // back to what worked
      if (slot && running_)
        startReader(slot.get());
      return false;
    }
  }
  if (!fresh)
    return false;          // the old input stays, running as before
  slot = std::move(fresh); // the old reader stops and closes here
  // The old reader's thread has been joined by now, so nothing else is using the preview
  // converter. The next frame builds a new one.
  if (kind == InputReader::Kind::Video) {
    sws_freeContext(previewSws_);
    previewSws_ = nullptr;
  }
  if (running_)
    startReader(slot.get());
  return true;
}

bool FfmpegSession::setVideoInput(const MediaInput &input, QString *error) {
  return replaceInput(InputReader::Kind::Video, input, error);
}

bool FfmpegSession::setAudioInput(const MediaInput &input, QString *error) {
  const bool ok = replaceInput(InputReader::Kind::Audio, input, error);
  if (!audio_)
    levelChannels_ = 0;
  return ok;
}

bool FfmpegSession::hasVideoInput() const {
  return video_ != nullptr;
}
bool FfmpegSession::hasAudioInput() const {
  return audio_ != nullptr;
}

QSize FfmpegSession::videoSize() const {
  return video_ ? QSize(video_->decoder()->width, video_->decoder()->height) : QSize();
}

double FfmpegSession::videoFrameRate() const {
  return video_ ? video_->frameRate() : 0;
}

// The frame and failure callbacks run on the reader's own thread, not on the caller's.
void FfmpegSession::startReader(InputReader *reader) {
  const auto failure = [this](const QString &error) {
    if (callbacks_.runtimeError)
      callbacks_.runtimeError(error);
  };
  if (reader->kind() == InputReader::Kind::Video)
    reader->start([this](const AVFrame *f, qint64 t) { onVideo(f, t); }, failure);
  else
    reader->start([this](const AVFrame *f, qint64 t) { onAudio(f, t); }, failure);
}

void FfmpegSession::startRunning() {
  if (running_)
    return;
  running_ = true;
  if (video_)
    startReader(video_.get());
  if (audio_)
    startReader(audio_.get());
}

void FfmpegSession::stopRunning() {
  running_ = false;
  if (video_)
    video_->stop();
  if (audio_)
    audio_->stop();
  // Cleared after the joins, since onAudio() could otherwise set it again.
  levelChannels_ = 0;
}

// The returned copy keeps the writer alive for the caller even if stopRecording() or
// discardRecording() clears writer_ in the meantime.
std::shared_ptr<MovieWriter> FfmpegSession::writer() const {
  std::lock_guard lock(writerLock_);
  return writer_;
}

void FfmpegSession::onVideo(const AVFrame *frame, qint64 captured) {
  if (callbacks_.videoFrame) {
    // The context is reused while the frame's size and format stay the same. Source and target
    // sizes are equal, so only the pixel format is converted.
    previewSws_ = sws_getCachedContext(previewSws_, frame->width, frame->height,
                                       AVPixelFormat(frame->format), frame->width, frame->height,
                                       AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    const QImage image = platform::media::ff::imageFromFrame(previewSws_, frame);
    if (!image.isNull())
      callbacks_.videoFrame(image);
  }
  if (auto w = writer())
    w->pushVideo(frame, captured);
}

void FfmpegSession::onAudio(const AVFrame *frame, qint64 captured) {
  int channels = 0;
  const float db = averagePowerDb(frame, &channels);
  // These are three separate atomics, so a reader on another thread may briefly see values from
  // two neighbouring blocks.
  levelDb_ = db;
  levelChannels_ = channels;
  levelAtUs_ = captured;
  if (auto w = writer())
    w->pushAudio(frame, captured);
}

// Creates the writer from the open decoders' parameters and makes it visible only once it is
// complete. Until then, frames from readers that already run reach the preview and the level but
// no file.
bool FfmpegSession::startRecording(const QString &path, const RecordingOptions &options,
                                   QString *error) {
  reapFinished();
  if (isRecording()) {
    if (error)
      *error = QStringLiteral("A recording is already running.");
    return false;
  }
  if (!video_ && !audio_) {
    if (error)
      *error = QStringLiteral("There is no input to record.");
    return false;
  }
  MovieWriter::VideoSource v;
  if (video_) {
    v.width = video_->decoder()->width;
    v.height = video_->decoder()->height;
    v.format = video_->decoder()->pix_fmt;
  }
  MovieWriter::AudioSource a;
  if (audio_) {
    a.sampleRate = audio_->decoder()->sample_rate;
    av_channel_layout_copy(&a.layout, &audio_->decoder()->ch_layout);
    a.format = audio_->decoder()->sample_fmt;
  }
  RecordingOptions opts = options;
  // Without a requested rate the input's own rate is rounded: 29.97 + 0.5 is cut to 30, and 0.4
  // becomes 0 and is raised to 1. A recording of sound alone gets 30.
  if (opts.fps <= 0)
    opts.fps = video_ ? std::max(1, int(video_->frameRate() + 0.5)) : 30;
  std::unique_ptr<MovieWriter> w = MovieWriter::create(path, opts, v, a, error);
  av_channel_layout_uninit(&a.layout);
  if (!w)
    return false;
  {
    std::lock_guard lock(writerLock_);
    writer_ = std::move(w);
  }
  // Called after writer_ is set so that the first frames of freshly started readers are recorded;
  // it does nothing if they already run.
  startRunning();
  return true;
}

void FfmpegSession::pauseRecording() {
  if (auto w = writer())
    w->pause();
}

void FfmpegSession::resumeRecording() {
  if (auto w = writer())
    w->resume();
}

// Detaches the writer and returns without waiting for the file. A reader thread that fetched the
// writer just before may still push to it, but the writer ignores frames after finish(). The
// finished callback runs on the writer's thread.
void FfmpegSession::stopRecording() {
  std::shared_ptr<MovieWriter> w;
  {
    std::lock_guard lock(writerLock_);
    w = std::move(writer_);
    writer_.reset();
    if (!w)
      return;
    lastWriter_ = w;
    finishing_.push_back(w);
  }
  w->finish([this](const QString &path, const QString &error) {
    if (callbacks_.finished)
      callbacks_.finished(path, error);
  });
}

// Waits for the writer's thread, unlike stopRecording(). lastWriter_ is left alone, so stats()
// then falls back to the last recording that was stopped normally.
void FfmpegSession::discardRecording() {
  std::shared_ptr<MovieWriter> w;
  {
    std::lock_guard lock(writerLock_);
    w = std::move(writer_);
    writer_.reset();
  }
  if (w)
    w->discard();
}

void FfmpegSession::reapFinished() {
  std::vector<std::shared_ptr<MovieWriter>> done;
  {
    std::lock_guard lock(writerLock_);
    // Swapped out so that the writers are released after the lock is dropped: releasing one may
    // join a thread whose finished callback needs writerLock_, for example through isRecording().
    done.swap(finishing_);
  }
  // Joins their threads, which have ended or end shortly.
}

bool FfmpegSession::isRecording() const {
  return writer() != nullptr;
}

bool FfmpegSession::isPaused() const {
  auto w = writer();
  return w && w->paused();
}

AudioLevel FfmpegSession::audioLevel() const {
  AudioLevel level;
  // With no microphone, stopped readers or a last block more than a second old, the default level
  // is returned. A block from 1.2 seconds ago is thus ignored.
  if (!audio_ || !running_ || nowUs() - levelAtUs_ > kLevelStaleUs)
    return level;
  level.channels = levelChannels_;
  level.averagePowerDb = levelDb_;
  return level;
}

// Takes writerLock_ first and the writer's own mutex inside it. New code must keep that order or
// the two can deadlock.
RecordingStats FfmpegSession::stats() const {
  std::lock_guard lock(writerLock_);
  if (writer_)
    return writer_->stats();
  return lastWriter_ ? lastWriter_->stats() : RecordingStats();
}

} // namespace recording::ffmpeg
