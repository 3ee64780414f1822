#pragma once

#include "platform/media/MediaTypes.h"

#include <QImage>
#include <QString>

#include <memory>

namespace platform::media {
class FrameReader;
}

namespace output::video {

// Exact frames of one movie for the list's thumbnails, with the decoder
// kept open between grabs (a grab near the last one decodes forward from
// there instead of opening the movie again). Main thread.
class MovieFrameSource {
public:
  explicit MovieFrameSource(QString path);
  ~MovieFrameSource();

  // The upright frame on screen at `seconds`, or a null image.
  QImage frameAt(double seconds);
  QString path() const { return path_; }

private:
  QString path_;
  std::unique_ptr<platform::media::FrameReader> reader_;
  bool failed_ = false;
};

} // namespace output::video
