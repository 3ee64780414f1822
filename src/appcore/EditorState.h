#pragma once

#include <QImage>
#include <QtGlobal>

// The editor's shared tool settings and the image handed to the next editor:
// what new graphics, the step marker and the drawing document read, without
// the rest of the application object (menus, tray, hotkeys). One per
// process. The application object's properties of the same names are this
// state (AppDelegate::strokeWidth is EditorState::shared().strokeWidth).
class EditorState {
public:
  static EditorState &shared();

  // Every value starts as 0; each editor window sets its own starting values
  // when it loads, and the tool popovers change them afterwards.
  float strokeWidth = 0;  // line width of new graphics
  float eraserSize = 0;   // eraser and pen size
  float pixelateSize = 0; // pixel block size of the pixelate effect
  float magnifyRatio = 0; // magnification of the magnifier
  qint32 stepCounter = 0; // number of the most recent step marker
  double stepRadius = 0;  // size of the step marker

  // Stores n, then below 0 becomes 0 and above 999 becomes 1.
  void setStepIncrementCounter(qint64 n);

  // The image the next drawing document shows.
  QImage GetSelectedImage() const { return selectedImage_; }
  void setSelectedImage(const QImage &image) { selectedImage_ = image; }
  void clearSelectedImage() { selectedImage_ = QImage(); }

  EditorState(const EditorState &) = delete;
  EditorState &operator=(const EditorState &) = delete;

private:
  EditorState() = default;
  QImage selectedImage_;
};
