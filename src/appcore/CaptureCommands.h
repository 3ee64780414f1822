#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

class CanvasWindowController;
class SelectedFileRecord;

// The capture road as the application object reaches it: the commands that
// the status menu and the global hotkeys start, the steps and alert ends
// behind them, the editor openers, the clipboard, the update answer and the
// stored password. The application object's operations of the same names
// forward here, to the implementation installed with
// AppDelegate::setCaptureCommands (the program's capture road; tests install
// a fake). The road sits in the top library, so nothing below it can reach
// these operations other than through this interface.
class CaptureCommands {
public:
  virtual ~CaptureCommands() = default;

  // ---- Commands ----
  virtual void Click() = 0;             // capture a region
  virtual void FullScreenCapture() = 0; // capture the full screen
  virtual void ClickCreateGif() = 0;    // empty GIF and movie maker
  virtual void ClickFixedRegionCapture(int regionTag) = 0;
  virtual void ClickCustomizeRegion() = 0; // the region editor
  virtual void startScreenRecording() = 0;
  virtual void startCamCapture(int deviceIndex) = 0;             // webcam still
  virtual void startCamRecoding(int deviceIndex) = 0;            // webcam movie
  virtual void clickScreenShotWithRegion(const QRect &rect) = 0; // fixed-region frame

  // ---- Steps behind the commands, and the ends of the save-before-capture alert ----
  virtual void openNextCanvas() = 0;
  virtual void openNextFullCanvas() = 0;
  virtual void openNextCreateGifCanvas() = 0;
  virtual void openFixedRegionCaptureWindow(int regionIndex) = 0;
  virtual void canvasClickAlertEnded_code_context(int code) = 0;
  virtual void fullCanvasClickAlertEnded_code_context(int code) = 0;
  virtual void createGifClickAlertEnded_code_context(int code) = 0;
  virtual void canvasCustomClickAlertEnded_code_context(int code) = 0;

  // ---- Editor openers; each asks before replacing an unsaved editor ----
  // The file record travels with the editor it opens (none: a fresh capture).
  using FileRecord = std::shared_ptr<SelectedFileRecord>;
  virtual void openCanvasForWebcamImage(const QString &path) = 0;
  virtual void openCanvasForImage(const QImage &image, FileRecord record) = 0;
  virtual void openCanvasForGifFramesData(const QVariantMap &frames, FileRecord record) = 0;
  virtual void openCanvasInCreateGIForMovie(const QList<QImage> &images) = 0;
  virtual void openRecordingCanvasWithVideoUrl(const QUrl &url, FileRecord record) = 0;
  // The editor the road holds, or nullptr.
  virtual CanvasWindowController *canvasWindow() const = 0;
  // Natural size of the first video track of the movie file, each side
  // truncated; (0, 0) without one.
  virtual QSize trackDimensions(const QString &moviePath) const = 0;

  // ---- Screen access ----
  virtual bool canRecordScreen() const = 0;
  virtual void showScreenAccessAlert() = 0;

  // ---- Clipboard ----
  virtual void pasteFromClipboard() = 0;
  virtual void copyToClipboardImageAutomatically(const QImage &image) = 0;
  virtual void copyToClipboardImage(const QImage &image) = 0;

  // ---- Update answer ----
  virtual void checkForUpdateResponse(const std::optional<QVariantMap> &userInfo) = 0;
  virtual void alertEnded_code_context(int code) = 0;
  virtual void downloadComplete() = 0;
  virtual void downloadFailed(const QString &error) = 0;

  // ---- Stored password and logout ----
  virtual bool SetUserPassword(const QString &password) = 0;
  virtual QString GetUserPassword() = 0;
  virtual void logoutUser() = 0;
};
