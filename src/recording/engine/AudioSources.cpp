/*
 * Tells microphones from other ALSA capture names by a list of accepted forms; a name that fits
 * none is refused.
 */
#include "recording/engine/AudioSources.h"

#include <QStringList>

namespace recording::ffmpeg {

bool isAlsaMicrophone(const QString &name) {
  if (name == QLatin1String("default") || name == QLatin1String("sysdefault"))
    return true;
  // Accepts a form missing from the prefixes below, such as "surround51:CARD=PCH".
  if (name.contains(QLatin1String("CARD=")))
    return true;
  // The colon matters: "hw:1,0" passes, a bare "hw" does not.
  static const QStringList cardPrefixes{QStringLiteral("hw:"), QStringLiteral("plughw:"),
                                        QStringLiteral("sysdefault:"), QStringLiteral("front:"),
                                        QStringLiteral("dsnoop:")};
  for (const QString &prefix : cardPrefixes)
    if (name.startsWith(prefix))
      return true;
  return false;
}

} // namespace recording::ffmpeg
