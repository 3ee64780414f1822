#pragma once

// The media engine: everything the program does with movie and GIF files.
//
//   probe            duration, track size and rotation, exact frame rate, audio
//   openFrames       a reusable decoder giving the frame shown at an exact time
//   openSound        a decoder giving a movie's sound from a time on, as PCM
//   openSoundOutput  a playback stream on the desktop's sound server
//   convertToMp4     any movie to H.264 + AAC in MP4 (index first) at a preset
//   exportAnnotated  a movie with timed overlay pictures burnt in
//   imagesToMovie    images with durations to an H.264 movie (a slideshow)
//   writeGif         images with durations to an animated GIF
//
// The codecs (FFmpeg, giflib, libimagequant) and the sound server's client
// library (PulseAudio's simple API) live in the module
// "korvel_media_ffmpeg", loaded on the first call that needs it, so a
// program that never touches a movie never loads them. It is looked for in
// $KORVEL_MEDIA_MODULE (a file path), then next to the executable; when it is
// missing every call returns MediaErrorCode::EngineMissing.
//
// Threads: every function may be called from any thread, several at once.
// The long operations block their caller; run them off the main thread with
// the start* functions (or MediaJob::start), which report on a worker thread.
// A FrameReader belongs to one thread at a time.
//
// Files: outputs are created exclusively under unique names (OutputTarget);
// sizes that choose presets and routes come from the file system (stat),
// never from reading a file.

#include "platform/media/MediaJob.h"
#include "platform/media/MediaTypes.h"

#include <memory>
#include <vector>

namespace platform::media {

class MediaBackend;

// Decodes frames of one movie, keeping its decoder open between calls:
// later times decode forward from where the last call stopped, earlier ones
// (or far later ones) seek to the key frame before them.
class FrameReader {
public:
  virtual ~FrameReader() = default;
  virtual const MovieInfo &info() const = 0;
  // The frame on screen at `seconds` from the start (the last frame whose
  // time is not after it; the first frame before the start, the last one
  // past the end), turned upright, as QImage::Format_RGB32.
  virtual Result<QImage> frameAt(double seconds) = 0;
};

// Decodes the first audio track of one movie into `format()`, from a time
// on. Times count from the start of the picture, so the sound read after
// seek(t) is the sound heard with the frame shown at t.
class SoundReader {
public:
  virtual ~SoundReader() = default;
  virtual SoundFormat format() const = 0;
  // The next read starts at `seconds` (silence fills any gap before the
  // track's first sample).
  virtual void seek(double seconds) = 0;
  // Up to `frames` sample frames (exactly that many until the end); empty
  // at the end of the track.
  virtual Result<QByteArray> read(int frames) = 0;
};

// One playback stream on the desktop's sound server. write() blocks while
// the server's buffer is full, so a writer is paced by the sound it plays;
// both calls belong to one thread at a time.
class SoundOutput {
public:
  virtual ~SoundOutput() = default;
  virtual std::optional<MediaError> write(const QByteArray &pcm) = 0;
  // How long until the last byte written is heard.
  virtual qint64 latencyUs() = 0;
  // Drops what is written but not yet heard.
  virtual void flush() = 0;
};

// One sample of an image-list movie: image `index` shown from `second` on.
struct MovieSample {
  int index = 0;
  qint64 second = 0;
  friend bool operator==(const MovieSample &, const MovieSample &) = default;
};

// The slideshow's sample schedule for whole-second durations: every image
// starts at the sum of the durations before it; the last image is repeated
// every second up to the end, and a one-second last image after a longer
// one is preceded by the one before it, a second early. Samples never go
// back in time. Each sample lasts until the next one, the last one until
// the total, so the movie lasts exactly the sum of the durations.
struct MovieSchedule {
  std::vector<MovieSample> samples;
  qint64 total = 0;         // seconds
  std::vector<int> skipped; // images that got no sample
};
MovieSchedule slideshowSchedule(const QList<double> &durations);

// Preset for a movie of this many bytes: up to 52,428,799 highest quality,
// up to 209,715,199 medium, above that low.
VideoPreset videoPresetForSize(qint64 bytes);
// The same from the file's size on disk (stat); an unreadable file counts as 0.
VideoPreset videoPresetForFile(const QString &path);

// The export route for a source of this many bytes: the explicit settings
// from 1,932,735,285 bytes on.
ExportRoute exportRouteForSize(qint64 bytes);
ExportRoute exportRouteForFile(const QString &path);

// The largest size of `content`'s aspect that fits inside `box`.
QSize fitInside(QSize content, QSize box);

class MediaEngine {
public:
  static Result<MovieInfo> probe(const QString &path);
  static Result<std::unique_ptr<FrameReader>> openFrames(const QString &path);
  // NoAudio when the movie has no audio track.
  static Result<std::unique_ptr<SoundReader>> openSound(const QString &path, SoundFormat format);
  // A stream named `name` for the server's mixer; NoSoundOutput when no
  // server can be reached (or the machine has no sound at all).
  static Result<std::unique_ptr<SoundOutput>> openSoundOutput(SoundFormat format,
                                                              const QString &name);

  // Movies are written with x264's "medium" preset, yuv420p, index first.
  //
  // Conversion to MPEG-4: H.264 + AAC, index at the front.
  //   HighestQuality  the source's display size, CRF 18, AAC 192 kbit/s
  //   MediumQuality   fitted inside 1280×720, CRF 23, AAC 128 kbit/s
  //   LowQuality      fitted inside 640×360, CRF 28, AAC 96 kbit/s
  // (the boxes turned for a portrait movie; smaller movies keep their size).
  static MediaResult convertToMp4(const ConvertRequest &request, JobControl &control);

  // Annotated export. The route comes from exportRouteForFile(source):
  // standard is the highest-quality preset; the explicit settings are H.264
  // High 4.0 at 2.3 Mbit/s with AAC stereo 44.1 kHz at 128 kbit/s. Both keep
  // the source's exact frame times and rate, turn it upright, and carry
  // audio exactly when the source has it. Refuses a movie without video or
  // with a nominal rate below 1 frame per second.
  static MediaResult exportAnnotated(const ExportRequest &request, JobControl &control);

  // Slideshow movie following slideshowSchedule(durations). Pictures are
  // asked for one at a time and dropped once encoded, so memory does not
  // grow with the number of images.
  static MediaResult imagesToMovie(const ImagesToMovieRequest &request, JobControl &control);

  // Animated GIF: one palette per frame (libimagequant, dithered), delays in
  // centiseconds, NETSCAPE2.0 loop count, unchanged pixels left transparent.
  static MediaResult writeGif(const GifRequest &request, JobControl &control);

  // The same on the engine's worker threads (see MediaJob).
  static std::shared_ptr<MediaJob> startConvertToMp4(ConvertRequest request, MediaJob::Done done,
                                                     JobControl::ProgressFn progress = {});
  static std::shared_ptr<MediaJob> startExportAnnotated(ExportRequest request, MediaJob::Done done,
                                                        JobControl::ProgressFn progress = {});
  static std::shared_ptr<MediaJob> startImagesToMovie(ImagesToMovieRequest request,
                                                      MediaJob::Done done,
                                                      JobControl::ProgressFn progress = {});
  static std::shared_ptr<MediaJob> startWriteGif(GifRequest request, MediaJob::Done done,
                                                 JobControl::ProgressFn progress = {});

  // Loads the module now (normally done on first use); false with a reason
  // when it cannot be loaded.
  static bool load(QString *error = nullptr);
  // Replaces the codec module (tests); nullptr goes back to the module.
  static void setBackendForTesting(MediaBackend *backend);
};

} // namespace platform::media
