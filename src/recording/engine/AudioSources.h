#pragma once

#include <QString>

namespace recording::ffmpeg {

// Whether an ALSA capture name is a microphone: a sound card ("hw:",
// "plughw:", "sysdefault:", "front:", "dsnoop:", a name with "CARD=") or the
// system's "default" / "sysdefault". ALSA also lists plugins that are not
// (null, rate converters, jack, oss, pulse, up- and downmixers); "null"
// hands out silence as fast as it is read, which would make a recording's
// sound run far ahead of its picture.
bool isAlsaMicrophone(const QString &name);

} // namespace recording::ffmpeg
