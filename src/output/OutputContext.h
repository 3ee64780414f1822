#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// What an output command needs of the editor it acts on: the flattened
// canvas, the zoom reset, the saved flag, the window and the error alert.
// The editor's hooks fill it from the open editor; tests fill it by hand.
struct OutputContext {
  // The canvas flattened at the capture's pixel size (text editing ended,
  // no handles, effects present).
  std::function<QImage()> flatten;
  // Back to 100 % (the save panel and uploads do this first).
  std::function<void()> zoomToDefault;
  std::function<void(bool saved)> setSaved;
  std::function<bool()> isFullScreen;
  std::function<void(const QString &message)> reportError;
  // Removes every annotation from the canvas.
  std::function<void()> clearAll;
  // The editor's window: parent of panels and dialogs; hidden while its
  // capture is uploaded.
  QPointer<QWidget> window;
  // The editor as an object: what outlives a call checks it is still there.
  QPointer<QObject> editor;

  QImage flattened() const { return flatten ? flatten() : QImage(); }
  void error(const QString &message) const {
    if (reportError)
      reportError(message);
  }
  void saved(bool value) const {
    if (setSaved)
      setSaved(value);
  }
};
