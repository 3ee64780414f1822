#include "app/capture/CaptureSettings.h"

#include "platform/Settings.h"

#include <QVariantMap>

namespace {

// With no dictionary stored the defaults answer ("IncludeInfoKey" 0,
// "AutoCopyClipboardKey" 1); a stored dictionary without the key counts as 0.
qint64 setting(const settings::Entry &entry) {
  if (!settings::preferenceSettings.isStored())
    return entry.fallback;
  return settings::preferenceSettings.get().value(entry.key()).toLongLong();
}

} // namespace

bool CaptureSettings::includeInfo() {
  return setting(settings::includeInfo) != 0;
}
bool CaptureSettings::autoCopy() {
  return setting(settings::autoCopyClipboard) != 0;
}
