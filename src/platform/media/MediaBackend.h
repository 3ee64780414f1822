#pragma once

// The seam between MediaEngine (names, sizes, routes, checks) and the codec
// module that does the decoding and encoding. Only MediaEngine.cpp and the
// module include this header; callers use MediaEngine.h.
//
// Every path handed to the backend is a file that MediaEngine created for
// this call; the backend truncates and writes it, and MediaEngine removes it
// when the call fails.

#include "platform/media/MediaEngine.h"

#include <QtPlugin>

#include <optional>
#include <vector>

namespace platform::media {

// Decode → turn upright → fit inside size → overlays → encode, as MP4 with
// the index at the front.
struct TranscodeSpec {
  QString source;
  QString output;
  QSize size;              // even sides
  QList<Overlay> overlays; // positions in output pixels
  // Video: a constant quality (crf > 0) or an average bit rate.
  int crf = 0;
  qint64 videoBitRate = 0;
  QString profile; // "high" or empty
  int level = 0;   // 40 for 4.0, 0: the encoder's choice
  // Audio (when the source has any): AAC at this bit rate. A sample rate
  // of 0 keeps the source's; 0 channels keeps the source's, at most two.
  qint64 audioBitRate = 128000;
  int audioSampleRate = 0;
  int audioChannels = 0;
};

struct ImageMovieSpec {
  QString output;
  bool mp4 = false;  // else QuickTime
  QSize size;        // even sides
  QSize pictureSize; // the requested size, before padding to even
  QColor background;
  ImageSource image;
  int imageCount = 0;
  MovieSchedule schedule;
};

struct GifSpec {
  QString output;
  QSize size;
  QColor background;
  ImageSource image;
  std::vector<int> delays; // centiseconds, one per frame
  int loopCount = 0;
};

class MediaBackend {
public:
  virtual ~MediaBackend() = default;
  virtual Result<MovieInfo> probe(const QString &path) = 0;
  virtual Result<std::unique_ptr<FrameReader>> openFrames(const QString &path) = 0;
  virtual Result<std::unique_ptr<SoundReader>> openSound(const QString &path,
                                                         SoundFormat format) = 0;
  virtual Result<std::unique_ptr<SoundOutput>> openSoundOutput(SoundFormat format,
                                                               const QString &name) = 0;
  // std::nullopt on success.
  virtual std::optional<MediaError> transcode(const TranscodeSpec &spec, JobControl &control) = 0;
  virtual std::optional<MediaError> encodeImages(const ImageMovieSpec &spec,
                                                 JobControl &control) = 0;
  virtual std::optional<MediaError> encodeGif(const GifSpec &spec, JobControl &control) = 0;
};

} // namespace platform::media

#define KORVEL_MEDIA_BACKEND_IID "org.korvel.MediaBackend/2"
Q_DECLARE_INTERFACE(platform::media::MediaBackend, KORVEL_MEDIA_BACKEND_IID)
