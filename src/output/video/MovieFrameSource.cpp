/*
 * Opens the decoder on the first grab and reuses it for later ones.
 */
#include "output/video/MovieFrameSource.h"

#include "platform/media/MediaEngine.h"

namespace output::video {

MovieFrameSource::MovieFrameSource(QString path) : path_(std::move(path)) {}

// Defined here because the header only declares FrameReader.
MovieFrameSource::~MovieFrameSource() = default;

QImage MovieFrameSource::frameAt(double seconds) {
  // After a failed open, later grabs return null without trying the file again.
  if (!reader_ && !failed_) {
    auto opened = platform::media::MediaEngine::openFrames(path_);
    if (opened.ok())
      reader_ = std::move(opened.value());
    else
      failed_ = true;
  }
  if (!reader_)
    return {};
  auto frame = reader_->frameAt(seconds);
  return frame.ok() ? frame.value() : QImage();
}

} // namespace output::video
