#pragma once

#include <QRect>

// The capture commands that the status menu and the global hotkeys start.
// The application object forwards its command operations (AppDelegate::Click,
// AppDelegate::FullScreenCapture, ...) to the implementation installed with
// AppDelegate::setCaptureCommands; tests install a fake.
class CaptureCommands {
public:
  virtual ~CaptureCommands() = default;

  virtual void Click() = 0;                              // capture a region
  virtual void FullScreenCapture() = 0;                  // capture the full screen
  virtual void ClickCreateGif() = 0;                     // empty GIF and movie maker
  virtual void ClickFixedRegionCapture(int regionTag) = 0;
  virtual void ClickCustomizeRegion() = 0;               // the region editor
  virtual void startScreenRecording() = 0;
  virtual void startCamCapture(int deviceIndex) = 0;     // webcam still
  virtual void startCamRecoding(int deviceIndex) = 0;    // webcam movie
  virtual void clickScreenShotWithRegion(const QRect &rect) = 0; // fixed-region frame
};
