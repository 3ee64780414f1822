/*
 * Keeps one process-wide launcher that hands an address to a browser, created on first use and
 * replaceable.
 */
#include "sharing/videosite/BrowserLauncher.h"

#include <QDesktopServices>

namespace {
std::unique_ptr<BrowserLauncher> &sharedLauncher() {
  static std::unique_ptr<BrowserLauncher> launcher;
  return launcher;
}
} // namespace

BrowserLauncher &BrowserLauncher::shared() {
  auto &launcher = sharedLauncher();
  if (!launcher)
    launcher = std::make_unique<DesktopBrowserLauncher>();
  return *launcher;
}

void BrowserLauncher::setShared(std::unique_ptr<BrowserLauncher> launcher) {
  // Destroys the previous launcher, so a reference obtained earlier from shared() must not be used
  // afterwards.
  sharedLauncher() = std::move(launcher);
}

bool DesktopBrowserLauncher::openUrl(const QUrl &url) {
  return QDesktopServices::openUrl(url);
}
