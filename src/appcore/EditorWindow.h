#pragma once

#include "appcore/EditorOpening.h"

#include <QImage>
#include <QString>

class QWidget;

// The capture editor as the application object holds it. The editor
// subsystem implements this on its window controller and hands it to the
// application object when an opener makes one (AppDelegate::setCanvas).
class EditorWindow {
public:
  virtual ~EditorWindow() = default;

  virtual QWidget *window() = 0; // the editor's top-level window
  // What the editor was opened with (its mode, picture, movie, file record).
  virtual const EditorOpening &opening() const = 0;

  virtual bool isSaved() const = 0;
  virtual void setIsSaved(bool saved) = 0;
  virtual void showAnnotationForSpecificTime() = 0;
  virtual void cleanup() = 0; // teardown before the window closes
  // Called last in the teardown, once the application object has let go of
  // the editor and closed its window: an editor that owns itself frees
  // itself here (later, as it may be inside one of its own callbacks). The
  // default leaves the object to whoever made it.
  virtual void release() {}
  // True when release() also closes the editor's window (an editor that
  // keeps its frame for the next one); otherwise the teardown closes it.
  virtual bool releasesOwnWindow() const { return false; }
  virtual QImage getCurrentImage() = 0; // the flattened capture

  // The File menu's actions.
  virtual void saveLocally() = 0;
  virtual void QuickShareWithZelcor() = 0;
  virtual void btnSaveAsVideoAction() = 0;
  virtual void btnSaveAsGifAction() = 0;
  virtual void ShareWithZelcor() = 0;
  virtual void EditNameAndTags() = 0;
  virtual void emailAttachment() = 0;
  virtual void sendLink() = 0;
  virtual void copyToClipboard() = 0;
  virtual void print() = 0;
  virtual void clearAllAnnotations() = 0;
  virtual void closeThisWindow() = 0;

  // The Edit menu's actions, answered by the editor's current canvas.
  virtual void undo() = 0;
  virtual void redo() = 0;
  virtual void selectAll() = 0;
  virtual void deselectAll() = 0;
};

// The screen recorder and the webcam window as the hotkeys and the hub see
// them. The recording subsystem implements this on both window controllers.
class RecordingWindow {
public:
  virtual ~RecordingWindow() = default;
  virtual QWidget *window() = 0;
  virtual void startRecording() = 0;
  virtual void pauseRecording() = 0;
  virtual void stopRecording() = 0;
  virtual void clearCaptureBox() {} // screen recorder: close the region shades
};
