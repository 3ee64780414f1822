#pragma once

// Every command of the tray menu, one operation each. The menu builder binds
// each item to its operation when it builds the item, so a command without
// an operation here cannot be put in the menu, and an implementation that
// leaves one out does not compile.
class StatusMenuCommands {
public:
  virtual ~StatusMenuCommands() = default;

  virtual void pasteFromClipboard() = 0;
  virtual void startScreenRecording() = 0;
  virtual void Click() = 0; // capture a region
  virtual void ClickCreateGif() = 0;
  virtual void ClickFixedRegionCapture(int regionTag) = 0;
  virtual void ClickCustomizeRegion() = 0;
  virtual void FullScreenCapture() = 0;
  virtual void startCamCapture(int deviceIndex) = 0;
  virtual void startCamRecoding(int deviceIndex) = 0;
  virtual void showShareFileWindow() = 0;
  virtual void onlineHistory() = 0;
  virtual void gotoWeb() = 0;
  virtual void ShowPreferencesWindow() = 0;
  virtual void ShowReportProblem() = 0;
  virtual void ShowZCLoginWindowController() = 0;
  virtual void QuitApplication() = 0;
};
