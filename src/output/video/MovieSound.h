#pragma once

#include "platform/media/MediaEngine.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace output::video {

class SoundWorker;

// The picture's clock may differ this much from the sound being heard
// before it is set to the sound's time (the picture follows the sound).
inline constexpr qint64 kSoundSyncToleranceMs = 20;

// How long a starting picture waits for its sound before it plays alone.
inline constexpr qint64 kSoundStartWaitMs = 250;

// The time the picture clock must jump to so that it shows what is being
// heard, or nothing when it is close enough (or no sound is heard).
std::optional<qint64> pictureClockCorrection(qint64 pictureMs, std::optional<qint64> heardMs,
                                             qint64 toleranceMs = kSoundSyncToleranceMs);

// A movie's sound on the desktop's sound server, started and stopped with
// the picture. Decoding and the server's stream live on a thread of their
// own: playing, pausing and seeking do not wait for them (only the end of
// a MovieSound waits for its thread, which a server that hangs can hold
// up). When the track or the server cannot be opened, the movie plays
// silently; the reason is logged once.
class MovieSound {
public:
  using OutputOpener =
      std::function<platform::media::Result<std::unique_ptr<platform::media::SoundOutput>>(
          const platform::media::SoundFormat &)>;
  // The stream the sound server plays (PulseAudio or PipeWire).
  static OutputOpener serverOutput();

  explicit MovieSound(QString path, OutputOpener openOutput = serverOutput(),
                      platform::media::SoundFormat format = {});
  ~MovieSound();
  MovieSound(const MovieSound &) = delete;
  MovieSound &operator=(const MovieSound &) = delete;

  // Plays from `ms` (movie time); while playing, jumps there.
  void play(qint64 ms);
  // Stops at once; what the server still holds is dropped.
  void stop();
  // The movie time being heard now: nothing before the first sound reached
  // the server, after the end of the track, while stopped, or when no sound
  // can play.
  std::optional<qint64> heardMs() const;
  // The track or the sound server could not be opened (or failed later).
  bool failed() const;

private:
  std::unique_ptr<SoundWorker> worker_;
};

} // namespace output::video
