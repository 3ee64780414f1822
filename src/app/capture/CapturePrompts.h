#pragma once

#include <QString>

#include <functional>

// The questions and notices of the capture road. Every one is asynchronous:
// it returns at once and the answer arrives later through the callback, so
// nothing here runs a nested event loop. The launch installs the program's
// presenters; tests install a fake that answers on demand.
class CapturePrompts {
public:
  using Answer = std::function<void(int code)>;
  virtual ~CapturePrompts() = default;

  // "Do you want to save your capture to Korvel?": 1 "Save", 0 "Cancel",
  // -1 "Don't save".
  virtual void askSaveCapture(Answer answer) = 0;
  // "New version V<version> is available. ...": 1 "Download", 0 "Cancel".
  virtual void showUpdateAvailable(const QString &version, Answer answer) = 0;
  // The session does not let the program read the screen.
  virtual void showScreenAccess(Answer answer) = 0;
  // The error alert with one "Ok" button.
  virtual void showError(const QString &message) = 0;
};
