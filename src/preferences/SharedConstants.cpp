/*
 * Supplies preference texts, a theme colour and a setting, each by a single forwarding call, and
 * works out which application lies under the pointer. For that, the appFront() without arguments
 * gathers the live window list and cursor position and passes them to the overload that makes the
 * choice.
 */
#include "preferences/SharedConstants.h"

#include "platform/Settings.h"
#include "platform/grab/WindowList.h"
#include "preferences/PreferenceStrings.h"
#include "ui/BrandColors.h"

#include <QCursor>

QString SW_CONSTANTS::startCapture() {
  return PreferenceStrings::format(QStringLiteral("Start_Capturing"), {QString()});
}

QString SW_CONSTANTS::whatsNewtext() {
  return PreferenceStrings::format(QStringLiteral("whats_new_text"), {QString()});
}

QString SW_CONSTANTS::versionNumberText(const QString &version) {
  return PreferenceStrings::format(QStringLiteral("Version_No_%@"), {version});
}

QColor SW_CONSTANTS::orangeColor() {
  return BrandColors::orange();
}

QString SW_CONSTANTS::appFront() {
  std::unique_ptr<platform::WindowList> windows = platform::makeX11WindowList();
  return windows ? appFront(*windows, QCursor::pos()) : QString();
}

QString SW_CONSTANTS::appFront(platform::WindowList &windows, const QPoint &pointer) {
  const auto list = windows.onScreenWindows();
  if (!list)
    return {};
  const auto under = [&](const platform::WindowListEntry &w) {
    // An entry without a layer gets -1 and so never counts as a normal window, which is layer 0.
    return w.layer.value_or(-1) == 0 && w.bounds && w.bounds->contains(pointer);
  };
  // Without a known active process this pass is skipped and the first match in list order decides.
  if (const std::optional<qint64> front = windows.frontmostPid())
    for (const auto &w : *list)
      if (under(w) && w.ownerPid == front)
        return w.ownerName;
  for (const auto &w : *list)
    if (under(w))
      return w.ownerName;
  return {};
}

bool SW_PREFERENCES::getImageInfoEnabled() {
  return settings::includeInfo.get();
}
