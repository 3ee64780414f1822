#pragma once

#include "output/maker/GifGraphicsModel.h"
#include "platform/media/MediaEngine.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>

// Writes the maker's frames as an animated GIF or an MP4 movie on the media
// engine. The frames are rendered one at a time as the engine asks for
// them, on the engine's thread: each stored picture is decoded, its
// annotations (copies taken when the write starts) drawn over it, fitted
// onto the output size and encoded there, so the main thread only starts
// the write and hears its progress and end. Only a few decoded pictures
// exist at once, whatever the number of frames.
class MakerWriter : public QObject {
  Q_OBJECT
public:
  enum class Format { Gif, Movie };

  struct Request {
    Format format = Format::Gif;
    QList<GifFramePtr> frames;
    // The shown frame, and its picture as the canvas shows it now (its
    // annotations may not be stored in the frame yet).
    GifFramePtr shownFrame;
    QImage shownPicture;
    QSize size;             // the output size (sides rounded to even for movies)
    QColor background;      // fills what the pictures do not cover
    bool keepAspect = true; // never enlarge (else fit in both directions)
    int loopCount = 0;      // GIF: 0 repeats without end
    platform::media::OutputTarget output;
  };
  using Done = std::function<void(const platform::media::MediaResult &)>;
  using Progress = std::function<void(double)>;

  explicit MakerWriter(QObject *parent = nullptr);
  // Cancels a write still running; its Done is not called.
  ~MakerWriter() override;

  // Starts the write; `done` runs once on the main thread. An empty frame
  // list or an empty size is refused at once (through `done`, on a later
  // turn of the event loop). Main thread only; one write at a time.
  void start(Request request, Done done, Progress progress = {});
  bool isRunning() const { return running_; }
  void cancel();

  // The output pictures of a request, one by one, on the calling thread:
  // what the writer hands the engine, for tests and benches.
  static QImage renderForOutput(const Request &request, int index);

private:
  struct Feed;
  std::shared_ptr<Feed> feed_;
  std::shared_ptr<platform::media::MediaJob> job_;
  bool running_ = false;
};
