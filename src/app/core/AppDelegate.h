#pragma once

#include "app/core/CaptureCommands.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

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

  // ---- Clipboard, update answer, stored password and logout (src/app/capture) ----

protected:
  AppDelegate();

private:
  QImage iSelectedImage;
  CaptureCommands *captureCommands_ = nullptr;
};
