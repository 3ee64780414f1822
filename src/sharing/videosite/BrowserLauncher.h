#pragma once

#include <QUrl>

#include <memory>

// Opens the video site's authorization page for the sign-in: the desktop's
// default web browser, unless a test installed a launcher that drives the
// page itself.
class BrowserLauncher {
public:
  virtual ~BrowserLauncher() = default;
  // false when the page could not be handed to a browser.
  virtual bool openUrl(const QUrl &url) = 0;

  static BrowserLauncher &shared();
  // Replaces the shared launcher; nullptr restores the desktop's browser.
  static void setShared(std::unique_ptr<BrowserLauncher> launcher);
};

class DesktopBrowserLauncher : public BrowserLauncher {
public:
  bool openUrl(const QUrl &url) override;
};
