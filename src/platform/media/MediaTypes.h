#pragma once

// Value types of the media engine (see MediaEngine.h). Plain data: no codec
// library is named here, so any file may include this header.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace platform::media {

// An exact ratio, e.g. a frame rate of 30000/1001 (29.97 fps).
struct Rational {
  qint64 num = 0;
  qint64 den = 1;
  double toDouble() const { return den != 0 ? double(num) / double(den) : 0.0; }
  friend bool operator==(const Rational &, const Rational &) = default;
};

// What a probe learns about a movie file.
struct MovieInfo {
  double duration = 0;   // seconds, 0 when unknown
  bool hasVideo = false; // at least one video track
  bool hasAudio = false; // at least one audio track
  QSize naturalSize;     // the first video track's frame size as stored, pixel aspect applied
  int rotation = 0;      // clockwise turn that shows it upright: 0, 90, 180 or 270
  Rational frameRate;    // the video track's nominal rate, exact; 0/1 when unknown
  // naturalSize turned by the rotation: the size a viewer shows.
  QSize displaySize() const {
    return rotation == 90 || rotation == 270 ? naturalSize.transposed() : naturalSize;
  }
};

// Sound as the engine hands it out and plays it: signed 16-bit samples,
// channels interleaved.
struct SoundFormat {
  int sampleRate = 48000;
  int channels = 2;
  int bytesPerFrame() const { return channels * 2; }
  qint64 framesToMs(qint64 frames) const { return sampleRate > 0 ? frames * 1000 / sampleRate : 0; }
  friend bool operator==(const SoundFormat &, const SoundFormat &) = default;
};

enum class MediaErrorCode {
  EngineMissing,  // the codec module could not be loaded
  CannotOpen,     // no such file, or not a movie the codecs read
  NoVideo,        // the movie has no video track
  NoAudio,        // the movie has no audio track
  NoSoundOutput,  // the desktop's sound server could not be reached
  BadFrameRate,   // the video's nominal frame rate is below 1 frame per second
  InvalidRequest, // an empty list, a zero size, a mismatch between lists
  Unwritable,     // the destination could not be created or written
  Codec,          // decoding or encoding failed
  Cancelled,      // JobControl::cancel() was called
};

struct MediaError {
  MediaErrorCode code = MediaErrorCode::Codec;
  QString message; // one sentence for the user or the log
};

// A value or the error that stopped it.
template <typename T> class Result {
public:
  Result(T value) : value_(std::move(value)) {}
  Result(MediaError error) : error_(std::move(error)) {}
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T &value() const & { return *value_; }
  T &value() & { return *value_; }
  T &&value() && { return std::move(*value_); }
  const T *operator->() const { return &*value_; }
  const T &operator*() const { return *value_; }
  // Meaningful only when !ok().
  const MediaError &error() const { return error_; }

private:
  std::optional<T> value_;
  MediaError error_;
};

// Which quality an MPEG-4 conversion uses, chosen from a file's size.
enum class VideoPreset { HighestQuality, MediumQuality, LowQuality };

// How an annotated export encodes, chosen from the source's size.
enum class ExportRoute {
  Standard,         // highest-quality settings
  ExplicitSettings, // H.264 High 4.0 at 2.3 Mbit/s, AAC stereo 44.1 kHz 128 kbit/s
};

// Where a written file goes. The engine never overwrites a file it did not
// create: "<folder>/<baseName>.<extension>" is created exclusively, and when
// that name is taken "<baseName>-2", "<baseName>-3"... are tried instead.
// With `replace` (a place the user confirmed, e.g. in a save panel) the file
// is written beside the target and renamed over it once it is complete.
// A failed or cancelled write leaves nothing behind.
struct OutputTarget {
  QString folder;    // empty: the private temporary folder (platform::Folders::privateTemp)
  QString baseName;  // file name without extension; empty: "Korvel"
  QString extension; // without the dot, e.g. "mp4"; empty: the operation's own
  bool replace = false;

  // Splits an absolute path into the three parts.
  static OutputTarget fromPath(const QString &path, bool replace = false);
};

// The file a long operation wrote.
struct MediaOutput {
  QString path;
  ExportRoute route = ExportRoute::Standard; // annotated export only
};

// A timed annotation shows from its begin second up to and including its
// end second, on the screen and in an exported movie alike; a time that is
// not a number never shows.
inline bool isShownAt(double begin, double end, double t) {
  return t >= begin && t <= end;
}

// One picture burnt into an exported movie. It is alpha-blended over every
// frame whose time t (seconds from the start) is shown (isShownAt).
struct Overlay {
  QImage picture;  // any format; its alpha is honoured
  QPoint position; // top-left corner in output pixels (may lie partly outside)
  double begin = 0;
  double end = 0;
  bool isShownAt(double t) const { return media::isShownAt(begin, end, t); }
};

struct ExportRequest {
  QString source;          // the movie to annotate
  QList<Overlay> overlays; // drawn in list order, later ones on top
  // The movie's size. The source is turned upright and fitted inside it,
  // centred, aspect kept. Empty: the source's display size. Sides are
  // rounded down to even numbers. Without overlays, on the standard route,
  // the source keeps its own (display) size.
  QSize outputSize;
  OutputTarget output; // extension "mp4" by default
};

struct ConvertRequest {
  QString source;
  VideoPreset preset = VideoPreset::HighestQuality;
  OutputTarget output; // extension "mp4" by default
};

// Hands out the pictures of an image list one at a time, in index order,
// off the main thread (on the operation's thread or a worker of it, never
// two calls at once). Whatever it returns is fitted
// inside the target size on the background colour when its size differs.
using ImageSource = std::function<QImage(int index)>;

// Images with display durations into an H.264 movie (a slideshow).
struct ImagesToMovieRequest {
  ImageSource image;
  QList<double> durations; // seconds per image; only the whole part counts
  QSizeF size;             // truncated to whole pixels, odd sides padded to even
  QColor background = Qt::black;
  OutputTarget output; // ".mp4" gives an MP4 file, anything else a QuickTime movie
};

// Images with display durations into an animated GIF.
struct GifRequest {
  ImageSource image;
  QList<double> durations; // seconds per frame, written in centiseconds
  int loopCount = 0;       // 0: repeat without end
  QSize size;
  QColor background = Qt::black;
  OutputTarget output; // extension "gif" by default
};

// An ImageSource over a list already in memory.
inline ImageSource imagesFromList(QList<QImage> images) {
  return [images = std::move(images)](int i) {
    return i >= 0 && i < images.size() ? images.at(i) : QImage();
  };
}

} // namespace platform::media
