#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <memory>

namespace platform {
class SerialQueue;
}
namespace platform::media {
class FrameReader;
}

// Plays a movie file by showing its frames, decoded on the media engine
// (one worker, one frame in flight), scaled into the label. Loops at the
// end. Used for the maker's MP4 preview instead of a system media player.
class MoviePreviewPlayer : public QLabel {
  Q_OBJECT
public:
  explicit MoviePreviewPlayer(QWidget *parent = nullptr);
  ~MoviePreviewPlayer() override;

  // Opens the movie and starts playing it from the start.
  void play(const QString &path);
  void pause();
  bool isPlaying() const { return timer_.isActive(); }
  double duration() const { return duration_; }
  // Frames shown since play() (tests watch it move).
  int framesShown() const { return shown_; }

Q_SIGNALS:
  void failed(const QString &message);

private:
  void tick();

  std::shared_ptr<platform::SerialQueue> queue_;
  std::shared_ptr<std::unique_ptr<platform::media::FrameReader>> reader_;
  QTimer timer_;
  QElapsedTimer clock_;
  double duration_ = 0;
  bool inFlight_ = false;
  int generation_ = 0;
  int shown_ = 0;
};
