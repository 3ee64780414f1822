#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>

class QWidget;

// How the editor hands an exported movie to the video-site upload window.
// The window and the video-site client live in a library above the editor,
// so the editor reaches them through this interface, which that library
// installs at start-up (tests install their own).

// The editor's side of the upload window.
class YoutubeUploadWindowControllerDelegate {
public:
  virtual ~YoutubeUploadWindowControllerDelegate() = default;
  virtual void youtubeUploadCompletedWithStatus(const QVariant &status) = 0;
};

// The upload window as the editor holds it: made once per editor, kept for
// the editor's life and used again for the next upload.
class VideoSiteUploadWindow {
public:
  virtual ~VideoSiteUploadWindow() = default;
  virtual QWidget *window() = 0; // the privacy dialog, shown by the opener
  virtual void setFileName(const QString &title) = 0;
  virtual void setFileUploadUrl(const QUrl &file) = 0;
  virtual void setDelegate(YoutubeUploadWindowControllerDelegate *delegate) = 0;
};

class VideoSiteHandoff {
public:
  virtual ~VideoSiteHandoff() = default;

  // Whether an account of the video site is signed in.
  virtual bool isYoutubeSignedIn() = 0;
  // A new upload window; parent is the editor's window (may be null).
  virtual std::unique_ptr<VideoSiteUploadWindow> makeUploadWindow(QWidget *parent) = 0;

  // The installed hand-off, or nullptr when no video-site client is built in.
  static VideoSiteHandoff *installed() { return installed_; }
  static void install(VideoSiteHandoff *handoff) { installed_ = handoff; }

private:
  static inline VideoSiteHandoff *installed_ = nullptr;
};
