#pragma once

#include "app/core/CaptureCommands.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class CanvasWindowController;
class CaptureController;

// The application object: the hub through which windows that do not hold
// each other share state and reach each other. One instance per process,
// reached with AppDelegate::getAppDelegate(). It sits low in the layer stack
// so that every subsystem can read the shared editor state; windows of the
// upper subsystems are reached through hooks they register at start-up.
//
// The class is declared once, here, but its operations are defined by the
// subsystem that owns each behaviour: shared state and utilities in
// src/app/core (library appcore, which every subsystem may use), the window
// hub, launch, hotkeys, menus and capture commands in src/app (library app,
// which sits on top of everything). Lower layers may only call operations
// defined in src/app/core. None of these operations are Qt slots, so moc
// never ties the two libraries together; connect with lambdas or member
// function pointers.
class AppDelegate : public QObject {
  Q_OBJECT
public:
  static AppDelegate *getAppDelegate();

  // Shared editor state. Every value starts as 0 / false / empty.
  bool isVideo = false;
  bool isGif = false;
  float strokeWidth = 0;
  float eraserSize = 0;
  float pixelateSize = 0;
  float magnifyRatio = 0;
  qint32 stepCounter = 0;
  double stepRadius = 0;
  bool isSendLink = false;
  QUrl iSelectedVideoUrl;
  QString iSelectedVideoFileName;
  QVariantList arraySelectedImageFiles;

  // Stores n, then below 0 becomes 0 and above 999 becomes 1.
  void setStepIncrementCounter(qint64 n);

  QImage GetSelectedImage() const { return iSelectedImage; }
  void setSelectedImage(const QImage &image) { iSelectedImage = image; }
  void clearSelectedImage() { iSelectedImage = QImage(); }

  // ---- Launch and lifecycle (src/app/launch) ----

  // ---- Hotkeys and status menu (src/app/hotkeys, src/app/menu) ----

  // ---- Window hub: show and dismiss pairs (src/app/hub) ----

  // ---- Capture commands, gates and editor openers (src/app/capture) ----
  // The commands forward to the installed CaptureCommands (app/core/CaptureCommands.h).
  void setCaptureCommands(CaptureCommands *commands) { captureCommands_ = commands; }
  CaptureCommands *captureCommands() const { return captureCommands_; }
  // The capture road behind the commands, the openers and the operations
  // below; installs itself as the CaptureCommands too. Not owned.
  void setCaptureController(CaptureController *controller);
  CaptureController *captureController() const { return captureController_; }

  // The session token of the hosted service, empty when logged out. The
  // launch connects it to the service provider.
  std::function<QString()> sessionSource;

  bool isCanvasLoaded = false; // an editor made by an opener is open
  bool isAlertLoaded = false;  // a gate alert is on screen
  qint64 selectedRegioncaptureindex = 0;

  void Click() { if (captureCommands_) captureCommands_->Click(); }
  void FullScreenCapture() { if (captureCommands_) captureCommands_->FullScreenCapture(); }
  void ClickCreateGif() { if (captureCommands_) captureCommands_->ClickCreateGif(); }
  void ClickFixedRegionCapture(int regionTag) { if (captureCommands_) captureCommands_->ClickFixedRegionCapture(regionTag); }
  void ClickCustomizeRegion() { if (captureCommands_) captureCommands_->ClickCustomizeRegion(); }
  void startScreenRecording() { if (captureCommands_) captureCommands_->startScreenRecording(); }
  void startCamCapture(int deviceIndex = 0) { if (captureCommands_) captureCommands_->startCamCapture(deviceIndex); }
  void startCamRecoding(int deviceIndex = 0) { if (captureCommands_) captureCommands_->startCamRecoding(deviceIndex); }
  void clickScreenShotWithRegion(const QRect &rect) { if (captureCommands_) captureCommands_->clickScreenShotWithRegion(rect); }

  void openNextCanvas();
  void openNextFullCanvas();
  void openNextCreateGifCanvas();
  void openFixedRegionCaptureWindow(int regionIndex);
  void closeFixedRegionCaptureWindow();
  void canvasClickAlertEnded_code_context(int code);
  void fullCanvasClickAlertEnded_code_context(int code);
  void createGifClickAlertEnded_code_context(int code);
  void canvasCustomClickAlertEnded_code_context(int code);

  // Editor openers. Each asks before replacing an unsaved editor.
  void openCanvasForWebcamImage(const QString &path);
  void openCanvasForImage(const QImage &image);
  void openCanvasForGifFramesData(const QVariantMap &frames);
  void openCanvasInCreateGIForMovie(const QList<QImage> &images);
  void openRecordingCanvasWithVideoUrl(const QUrl &url);
  // Natural size of the first video track at iSelectedVideoUrl, truncated;
  // (0, 0) without one.
  QSize getTrackDimentions() const;
  CanvasWindowController *canvasWindow() const;
  void DismissCanvasWindowController();

  bool canRecordScreen() const;
  void showScreenAccessAlert();

  // ---- Clipboard, update answer, stored password and logout (src/app/capture) ----
  void pasteFromClipboard();
  void copyToClipboardImageAutomatically(const QImage &image);
  static void copyToClipboardImage(const QImage &image);
  static QString QV_DecodeSpecialChars(const QString &text);

  // The version answer; std::nullopt when the check failed.
  void checkForUpdateResponse(const std::optional<QVariantMap> &userInfo);
  void alertEnded_code_context(int code);
  void downloadCompletion(float percentage) { Q_UNUSED(percentage); }
  void downloadComplete();
  void downloadFailed(const QString &error);
  static qint64 getIntegerValueFromVersionString(const QString &version);

  // The account password, kept in the desktop keyring only.
  bool SetUserPassword(const QString &password); // a null text removes it
  QString GetUserPassword();
  static QString GenRandStringWithLength(int n);
  void logoutUser(); // runs the logout sequence one second later

protected:
  AppDelegate();

private:
  QImage iSelectedImage;
  CaptureCommands *captureCommands_ = nullptr;
  CaptureController *captureController_ = nullptr;
};
