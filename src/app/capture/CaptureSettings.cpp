#include "app/capture/CaptureSettings.h"

#include "platform/UserDefaults.h"

#include <QVariantMap>

namespace {

// With no dictionary stored the defaults answer ("IncludeInfoKey" 0,
// "AutoCopyClipboardKey" 1); a stored dictionary without the key counts as 0.
qint64 setting(const char *key, qint64 fallback) {
  auto &defaults = platform::UserDefaults::standard();
  if (!defaults.contains(QStringLiteral("Prefrence_Settings")))
    return fallback;
  return defaults.dictionaryForKey(QStringLiteral("Prefrence_Settings"))
      .value(QLatin1String(key))
      .toLongLong();
}

} // namespace

bool CaptureSettings::includeInfo() {
  return setting("IncludeInfoKey", 0) != 0;
}
bool CaptureSettings::autoCopy() {
  return setting("AutoCopyClipboardKey", 1) != 0;
}
