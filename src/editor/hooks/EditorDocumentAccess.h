#pragma once

#include "appcore/EditorOpening.h"
#include "drawing/SKTGraphic.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QObject;
class QWidget;
class SKTDocument;
class SKTGraphicView;
class EditorVideoContent;
class EditorMakerContent;

// What the output, video and maker code may use of an open editor. The
// editor's facade (CanvasWindowController) implements it; tests implement
// it on a small fake. Every call is made on the main thread, while the
// editor is open: code that keeps a reference past the current call guards
// it with QPointer on editorObject().
class EditorDocumentAccess {
public:
  virtual ~EditorDocumentAccess() = default;

  // What the editor was opened with; its mode never changes.
  virtual const EditorOpening &opening() const = 0;
  EditorMode mode() const { return opening().mode; }
  // The editor's top-level window (parent of sheets, dialogs and panels).
  virtual QWidget *editorWindow() = 0;
  // The editor as an object: per-editor helpers are parented to it (they go
  // with the editor) or watch it through a QPointer.
  virtual QObject *editorObject() = 0;
  virtual SKTDocument *document() const = 0;
  // The canvas of the current mode.
  virtual SKTGraphicView *graphicView() const = 0;

  // The canvas flattened at the capture's pixel size: text editing ended,
  // no handles, effects present. Does not change the zoom.
  virtual QImage imageRepresentation() = 0;
  // Zoom back to 100 % (the save panel and uploads do this first).
  virtual void zoomCanvasScrollViewToDefault() = 0;

  // NO while the capture has unsaved changes; YES only after a real save,
  // e-mail or upload.
  virtual bool isSaved() const = 0;
  virtual void setIsSaved(bool saved) = 0;
  virtual bool isFullScreen() const = 0;

  // The error alert, on the editor's window.
  virtual void reportError(const QString &message) = 0;
  // Closes the editor for good, without asking (the application object's
  // dismiss). Safe to call from inside the editor's own callbacks.
  virtual void dismissEditor() = 0;

  // The content of the video and GIF modes (none in the other modes).
  virtual EditorVideoContent *videoContent() = 0;
  virtual EditorMakerContent *makerContent() = 0;

  // Sizes the window to a content size (the maker calls it with its first
  // frame's size) and, in GIF mode, the canvas area that sizing computed.
  virtual void SetWindowSize(const QSizeF &size) = 0;
  virtual QRectF gifGraphicFrame() const = 0;
  // Chooses the default drawing tool (the arrow), as the editor does after
  // each mode's set-up.
  virtual void selectDefaultTool() = 0;
};
