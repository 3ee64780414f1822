#pragma once

#include "appcore/EditorWindow.h"
#include "drawing/canvas/GraphicViewDelegate.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "drawing/canvas/SKTZoomingScrollView.h"
#include "editor/hooks/EditorDocumentAccess.h"

#include <QImage>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QVariantMap>

#include <functional>
#include <memory>

class GraphicsSelection;
class QWidget;
class SKTDocument;
class SKTGraphicView;
class SKTZoomingScrollView;
class EditorVideoContent;
class EditorMakerContent;

// The capture editor: a capture (image mode), a recorded movie (video mode)
// or the frames of the GIF/MP4 maker (GIF mode) on a drawing canvas under a
// toolbar. The mode is fixed before the window loads.
//
// This class is a thin facade: it keeps the operation names the rest of the
// program calls (the application object through EditorWindow, the output
// library through EditorDocumentAccess, the canvas through
// GraphicViewDelegate) and hands the work to its collaborators. What leaves
// the editor goes through the output hooks (editor/hooks), the content of
// the video and GIF modes through the video and maker hooks.
//
// The application object holds it as its EditorWindow; the holder frees it
// with release() at the end of the teardown.
class CanvasWindowController : public QObject,
                               public EditorWindow,
                               public EditorDocumentAccess,
                               public GraphicViewDelegate {
  Q_OBJECT
public:
  // 1 "Save", 0 "Cancel", -1 "Don't save".
  using SaveAnswer = std::function<void(int code)>;

  explicit CanvasWindowController(QObject *parent = nullptr);
  ~CanvasWindowController() override;

  // Installed by whoever holds the editor.
  std::function<void()> onDismissRequested;                 // close the editor for good
  std::function<void(SaveAnswer)> askSaveBeforeClosing;     // "Do you want to save ...?"
  std::function<void(const QString &message)> presentError; // the error alert
  // Receives the emptied window frame when the editor goes (see takeWindowFrame).
  std::function<void(std::unique_ptr<QWidget> frame)> onFrameReleased;

  // ---- Mode and state ----
  bool isSaved() const override { return saved_; }
  void setIsSaved(bool saved) override { saved_ = saved; }
  bool isGif() const { return gif_; }
  void setIsGif(bool gif);
  bool isVideo() const { return video_; }
  void setIsVideo(bool video);
  EditorMode mode() const override;

  // The capture the editor shows (image mode).
  void setImage(const QImage &image);
  // The flattened capture.
  QImage getCurrentImage() override { return imageRepresentation(); }

  // ---- Window ----
  // The window, made (and loaded) on first use.
  QWidget *window() override;
  // Window frames outlive their editor: the next editor loads into the
  // frame the last one left, so the window system and the paint buffer of
  // a screen-sized window are not made again for every capture.
  // adoptWindowFrame is called before the window is first used;
  // takeWindowFrame after cleanup() hands the hidden, emptied frame on (or
  // nothing when there is no frame worth keeping).
  void adoptWindowFrame(std::unique_ptr<QWidget> frame);
  std::unique_ptr<QWidget> takeWindowFrame();
  void showWindow();

  // Sizes the window to a content size (points), within the screen.
  void SetWindowSize(const QSizeF &size) override;

  void setCloseButtonEnabled(bool enabled);
  bool closeButtonEnabled() const { return closeEnabled_; }

  // The close button: a saved capture closes at once; otherwise the user is
  // asked whether to save it first.
  void closeThisWindow() override;

  // Teardown before the window closes: drops the shared capture state and
  // everything the editor observes.
  void cleanup() override;
  // Frees the controller (and its window) once control is back in the
  // event loop.
  void release() override;
  bool releasesOwnWindow() const override { return true; }

  // ---- The File menu (through the output hooks) ----
  void QuickShareWithZelcor() override;
  void showAnnotationForSpecificTime() override;
  void copyToClipboard() override;
  void saveLocally() override;
  void btnSaveAsVideoAction() override;
  void btnSaveAsGifAction() override;
  void ShareWithZelcor() override;
  void EditNameAndTags() override;
  void emailAttachment() override;
  void sendLink() override;
  void print() override;
  void clearAllAnnotations() override;

  // ---- The Edit menu: the current canvas ----
  void undo() override;
  void redo() override;
  void selectAll() override;
  void deselectAll() override;

  // ---- GIF mode's hand-over (the maker content) ----
  void setGifFramesDataForEdit(const QVariantMap &frames);
  void setImagesToCreateGiforMovie(const QList<QImage> &images);

  // ---- EditorDocumentAccess ----
  QWidget *editorWindow() override { return window(); }
  QObject *editorObject() override { return this; }
  SKTDocument *document() const override { return document_; }
  SKTGraphicView *graphicView() const override { return graphicView_; }
  QImage imageRepresentation() override;
  void zoomCanvasScrollViewToDefault() override;
  QString selectedVideoTags() const override { return selectedVideoTags_; }
  void setSelectedVideoTags(const QString &tags) override { selectedVideoTags_ = tags; }
  bool isFullScreen() const override;
  void reportError(const QString &message) override { report(message); }
  void dismissEditor() override;
  EditorVideoContent *videoContent() override { return videoContent_.get(); }
  EditorMakerContent *makerContent() override { return makerContent_.get(); }
  QRectF gifGraphicFrame() const override { return gifGraphicFrame_; }
  void selectDefaultTool() override;

  // ---- GraphicViewDelegate ----
  void toolDidSelect(SKTGraphicPtr graphic) override;
  void doubleClickSelected(bool isDoubleClick) override;
  void mouseEnteredGraphic(SKTGraphicPtr graphic) override;
  void mouseExitedGraphic(SKTGraphicPtr graphic) override;
  void setImageInCanvas(const QImage &image) override;
  void magnifyValue(double ratio) override;
  void pixelateValue(double size) override;
  void addGraphicsForVideo(SKTGraphicPtr graphic) override;
  void deleteGraphicsForVideo(const SKTGraphicList &graphics) override;
  void refreshGraphicsForVideo(const SKTGraphicList &graphics) override;
  void mouseClickedGraphic() override;
  void didClickUndo() override;
  void rightMouseDownGraphic(SKTGraphicPtr graphic) override;
  void addedArrowCaptionGraphic_withEvent(SKTGraphicPtr graphic, QMouseEvent *event) override;
  void graphicDrawnSelected(bool selected) override;
  void graphicAddedForEditing() override;

  // The canvases of the three modes (the current one is graphicView()).
  SKTGraphicView *graphicViewImage() const { return graphicViewImage_; }
  SKTGraphicView *graphicViewVideo() const { return graphicViewVideo_; }
  SKTGraphicView *graphicViewGif() const { return graphicViewGif_; }
  SKTZoomingScrollView *zoomingScrollView() const { return zoomingScrollView_; }

private:
  void windowDidLoad();
  void buildViews(QWidget *w);
  bool eventFilter(QObject *watched, QEvent *event) override;
  void report(const QString &message);

  QPointer<QWidget> window_;
  std::unique_ptr<QWidget> adoptedFrame_;
  SKTDocument *document_ = nullptr;
  GraphicsSelection *selection_ = nullptr;
  QPointer<SKTGraphicView> graphicView_;
  QPointer<SKTGraphicView> graphicViewImage_, graphicViewVideo_, graphicViewGif_;
  QPointer<SKTZoomingScrollView> zoomingScrollView_, gifScrollView_;
  QPointer<QWidget> videoParentView_, gifParentView_;
  std::unique_ptr<EditorVideoContent> videoContent_;
  std::unique_ptr<EditorMakerContent> makerContent_;
  QImage image_;
  QString selectedVideoTags_;
  QRectF gifGraphicFrame_;
  bool saved_ = false;
  bool gif_ = false;
  bool video_ = false;
  bool closeEnabled_ = true;
  bool closingForGood_ = false;
  bool cleanedUp_ = false;
};
