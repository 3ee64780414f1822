#include "output/maker/MakerWriter.h"

#include "output/maker/CanvasSizeList.h"
#include "output/maker/FrameRenderer.h"
#include "platform/Dispatch.h"

#include <QCoreApplication>

#include <atomic>
#include <mutex>
#include <vector>

using namespace platform::media;

namespace {

// What the engine's thread needs to know of one frame.
struct FeedEntry {
  QImage ready;            // the shown frame's picture as the canvas shows it, or
  StoredPicture stored;    // the frame's stored picture, decoded when asked for
  SKTGraphicList graphics; // copies of annotations still to draw, of no thread until drawn
};

} // namespace

struct MakerWriter::Feed {
  std::vector<FeedEntry> entries;
  QSize size;
  QColor background;
  bool keepAspect = true;
  std::atomic<bool> abandoned{false};
  std::mutex mutex; // guards the entries between the main and the engine's threads

  // Any thread: drops what is left of the annotation copies.
  void releaseGraphics() {
    std::vector<SKTGraphicList> left;
    {
      std::lock_guard lock(mutex);
      for (FeedEntry &e : entries)
        if (!e.graphics.isEmpty())
          left.push_back(std::exchange(e.graphics, {}));
    }
  }

  // The engine's thread: one frame decoded, its annotations drawn and
  // fitted, all on this thread: the main thread does none of it. Nothing of
  // it is kept once it is handed over.
  QImage picture(int index) {
    if (abandoned || index < 0 || index >= int(entries.size()))
      return {};
    QImage source;
    StoredPicture stored;
    SKTGraphicList graphics;
    {
      std::lock_guard lock(mutex);
      FeedEntry &e = entries[size_t(index)];
      source = std::exchange(e.ready, QImage());
      stored = std::exchange(e.stored, StoredPicture());
      graphics = std::exchange(e.graphics, {});
    }
    if (source.isNull())
      source = stored.image();
    if (!graphics.isEmpty()) {
      // Drawn and freed on this thread, whose they become.
      FrameFlattener::adoptGraphics(graphics);
      if (!abandoned && !source.isNull())
        source = FrameFlattener::flatten(source, graphics);
      graphics.clear();
    }
    if (abandoned)
      return {};
    return FramePlacement::render(source, size, background, keepAspect);
  }
};

namespace {

// Main thread: what each frame contributes, decided when the write starts.
std::vector<FeedEntry> entriesFor(const MakerWriter::Request &request) {
  std::vector<FeedEntry> entries;
  entries.reserve(size_t(request.frames.size()));
  for (const GifFramePtr &frame : request.frames) {
    FeedEntry e;
    if (frame == request.shownFrame && !request.shownPicture.isNull()) {
      e.ready = request.shownPicture;
    } else if (frame->graphics.isEmpty()) {
      e.stored = frame->imageGif;
    } else if (!frame->imageGraphicOutput.isNull()) {
      e.stored = frame->imageGraphicOutput;
    } else {
      e.stored = frame->imageGif;
      e.graphics = FrameFlattener::detachedCopies(frame->graphics);
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

QSize outputSize(const MakerWriter::Request &request) {
  return request.format == MakerWriter::Format::Movie ? CanvasSizeList::evenForMovie(request.size)
                                                      : request.size;
}

} // namespace

MakerWriter::MakerWriter(QObject *parent) : QObject(parent) {
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { cancel(); });
}

MakerWriter::~MakerWriter() {
  cancel();
}

void MakerWriter::cancel() {
  if (feed_) {
    feed_->abandoned = true;
    feed_->releaseGraphics();
  }
  if (job_)
    job_->cancel();
  feed_.reset();
  job_.reset();
  running_ = false;
}

QImage MakerWriter::renderForOutput(const Request &request, int index) {
  if (index < 0 || index >= request.frames.size())
    return {};
  Request one = request;
  one.frames = {request.frames.at(index)};
  std::vector<FeedEntry> entries = entriesFor(one);
  FeedEntry &e = entries.front();
  FrameFlattener::adoptGraphics(e.graphics);
  const QImage source =
      e.ready.isNull() ? FrameFlattener::flatten(e.stored.image(), e.graphics) : e.ready;
  e.graphics.clear();
  return FramePlacement::render(source, outputSize(request), request.background,
                                request.keepAspect);
}

void MakerWriter::start(Request request, Done done, Progress progress) {
  cancel();
  const QSize size = outputSize(request);
  if (request.frames.isEmpty() || request.size.isEmpty()) {
    QPointer<MakerWriter> self(this);
    platform::dispatchMainAsync([self, done] {
      if (self && done)
        done(MediaError{MediaErrorCode::InvalidRequest,
                        QStringLiteral("There are no frames or no output size.")});
    });
    return;
  }
  auto feed = std::make_shared<Feed>();
  feed->entries = entriesFor(request);
  feed->size = size;
  feed->background = request.background;
  feed->keepAspect = request.keepAspect;
  feed_ = feed;
  running_ = true;

  QList<double> durations;
  for (const GifFramePtr &frame : request.frames)
    durations.append(double(frame->duration()));
  ImageSource source = [feed](int index) { return feed->picture(index); };

  QPointer<MakerWriter> self(this);
  auto finished = [self, feed, done](const MediaResult &result) {
    platform::dispatchMain([self, feed, done, result] {
      feed->releaseGraphics();
      if (!self || self->feed_ != feed)
        return; // cancelled or replaced: nobody waits for this result
      self->running_ = false;
      self->feed_.reset();
      self->job_.reset();
      if (done)
        done(result);
    });
  };
  auto onProgress = [self, progress](double fraction) {
    if (progress)
      platform::dispatchMain([self, progress, fraction] {
        if (self)
          progress(fraction);
      });
  };

  if (request.format == Format::Gif) {
    GifRequest gif;
    gif.image = std::move(source);
    gif.durations = durations;
    gif.loopCount = request.loopCount;
    gif.size = size;
    gif.background = request.background;
    gif.output = request.output;
    if (gif.output.extension.isEmpty())
      gif.output.extension = QStringLiteral("gif");
    job_ = MediaEngine::startWriteGif(std::move(gif), finished, onProgress);
  } else {
    ImagesToMovieRequest movie;
    movie.image = std::move(source);
    movie.durations = durations;
    movie.size = QSizeF(size);
    movie.background = request.background;
    movie.output = request.output;
    if (movie.output.extension.isEmpty())
      movie.output.extension = QStringLiteral("mp4");
    job_ = MediaEngine::startImagesToMovie(std::move(movie), finished, onProgress);
  }
}
