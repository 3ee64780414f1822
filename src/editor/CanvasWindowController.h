#pragma once

#include "appcore/EditorWindow.h"
#include "drawing/canvas/GraphicViewDelegate.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "drawing/canvas/SKTZoomingScrollView.h"
#include "editor/EditorSizing.h"
#include "editor/EditorViews.h"
#include "editor/hooks/EditorDocumentAccess.h"
#include "platform/UnixSignals.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class EditorColors;
class EditorMakerContent;
class EditorToolbar;
class EditorVideoContent;
class EditorZoom;
class EffectPopovers;
class GraphicContextMenu;
class GraphicsSelection;
class QWidget;
class SKTDocument;
class SKTGraphicView;
class SKTZoomingScrollView;
class ToolActions;

// The capture editor: a capture (image mode), a recorded movie (video mode)
// or the frames of the GIF/MP4 maker (GIF mode) on a drawing canvas under a
// toolbar. The mode is fixed before the window loads.
//
// This class is a thin facade. It keeps the operation names the rest of the
// program calls (the application object through EditorWindow, the output
// library through EditorDocumentAccess, the canvas through
// GraphicViewDelegate) and hands the work to its collaborators:
//   EditorViews         the window's widgets (toolbar, mode pages, footer)
//   EditorToolbar       icons, tooltips, selected and hover looks
//   ToolActions         the tool table: one action per drawing tool
//   EffectPopovers      thickness/magnifier/pixelate/eraser popovers,
//                       crop mode, watermark placement
//   EditorColors        colours, font and the stored editor defaults
//   EditorZoom          the zoom controls
//   EditorSizing        window sizing per mode (pure rules over ScreenInfo)
//   GraphicContextMenu  the right-click menu
// What leaves the editor goes through the output hooks (editor/hooks); the
// content of the video and GIF modes comes from the video and maker hooks.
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
  // Receives the emptied window frame when the editor goes (see
  // takeWindowFrame).
  std::function<void(std::unique_ptr<QWidget> frame)> onFrameReleased;

  // ---- Mode and state ----
  bool isSaved() const override { return saved_; }
  // An unsaved capture holds the quit on a signal until it is kept.
  void setIsSaved(bool saved) override;
  // What the editor shows, set by the opener before the window loads (and
  // fixed from then on): the mode, the capture, the movie, the file record.
  void setOpening(EditorOpening opening);
  const EditorOpening &opening() const override { return opening_; }
  bool isGif() const { return opening_.isGif(); }
  void setIsGif(bool gif);
  bool isVideo() const { return opening_.isVideo(); }
  void setIsVideo(bool video);

  // The capture the editor shows (image mode); also the application
  // object's selected image.
  void setImage(const QImage &image);
  // The flattened capture.
  QImage getCurrentImage() override { return imageRepresentation(); }

  // ---- Window ----
  // The window, made (and loaded) on first use.
  QWidget *window() override;
  // Window frames outlive their editor: the next editor loads into the
  // frame the last one left, so the window system and the paint buffer of
  // a screen-sized window are not made again for every capture.
  // `views` are the views prepareWindowFrame built in the frame, if any.
  void adoptWindowFrame(std::unique_ptr<QWidget> frame, const EditorViews &views = {});
  std::unique_ptr<QWidget> takeWindowFrame();
  // Builds the views of an editor into an emptied frame, styled for the
  // current appearance and polished, as loading an editor into it would:
  // the editor that adopts the frame with them only binds them. Run when
  // the program is idle (after an editor has gone).
  static EditorViews prepareWindowFrame(QWidget *frame);
  void showWindow();

  // Sizes the window to a content size (points) by the mode's rules.
  void SetWindowSize(const QSizeF &size) override;
  void SetWindowSizeFullScreen(const QSizeF &size);
  // The last window frame set, in layout coordinates (origin bottom-left).
  QRectF lastWindowFrame() const { return lastWindowFrame_; }
  const EditorSizing::ImageLayout &lastImageLayout() const { return lastImageLayout_; }
  bool inFullScreenMode() const { return inFullScreenMode_; }
  void windowDidEnterFullScreen();
  void windowDidExitFullScreen();
  void windowDidResize();

  void setCloseButtonEnabled(bool enabled);
  bool closeButtonEnabled() const { return closeEnabled_; }

  // The close button: a saved capture closes at once; otherwise the user is
  // asked whether to save it first.
  void closeThisWindow() override;
  void alertEnded_code(int code);

  // Teardown before the window closes: drops the shared capture state and
  // every observation.
  void cleanup() override;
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

  // ---- The Edit menu and its state ----
  void undo() override;
  void redo() override;
  void selectAll() override;
  void deselectAll() override;
  bool canUndo() const;
  bool canRedo() const;
  void toolSelected(); // Select All / Deselect All from the canvas
  void toolAdded();    // a graphic was added
  void undoNotification();

  // ---- Tools, popovers, crop ----
  // The tool action of that name (the tool table's action and remembered
  // names), or the tool's own action.
  bool performToolAction(const QString &name, QObject *sender = nullptr);
  void chooseTool(SKTToolRow row, QObject *sender = nullptr);
  QString lastSelectedGraphicString() const;
  void selectedToolDidChange();
  void closeSliderPopups();
  void applyCropDidClicked();
  void cancelCropDidClicked();
  void setGraphicImage(const QImage &image);
  // The graphic the sliders, colours and font act on: the one last chosen
  // on the canvas, while it is still selected there.
  SKTGraphicPtr selectedTool() const;

  // The overlay shape view under the pointer (drawing overlay); Delete or
  // Backspace removes it, undoably.
  QWidget *currentSelectedView() const { return iCurrentSelectedView_; }
  bool keyDown(QKeyEvent *event);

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
  bool isFullScreen() const override;
  void reportError(const QString &message) override;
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

  // Readies what the first editor of the process would otherwise set up
  // while the user waits (style sheets, fonts and glyphs of the toolbar,
  // the painting threads): builds the window's views once, hidden, and
  // throws them away. Run once the launch has gone idle.
  static void warmUp();

  // ---- Collaborators and views (tests, benches, the output library) ----
  const EditorViews &views() const { return views_; }
  SKTGraphicView *graphicViewImage() const { return views_.graphicViewImage; }
  SKTGraphicView *graphicViewVideo() const { return views_.graphicViewVideo; }
  SKTGraphicView *graphicViewGif() const { return views_.graphicViewGif; }
  SKTZoomingScrollView *zoomingScrollView() const { return views_.zoomingScrollView; }
  EditorZoom *zoom() const { return zoom_; }
  EditorColors *colors() const { return colors_; }
  EffectPopovers *popovers() const { return popovers_; }
  EditorToolbar *toolbar() const { return toolbar_; }
  GraphicContextMenu *contextMenus() const { return contextMenu_; }
  // Whether the default tool is still to be chosen (0.1 s after set-up).
  bool defaultToolPending() const { return defaultToolTimer_.isActive(); }
  // The output control buttons' actions (also the File menu's).
  void popUpSaveMenu();
  QMenu *saveMenu() const; // the last one popped up

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // Stores the tool settings an editor starts from when the profile has
  // none yet.
  static void storeToolDefaults();
  void windowDidLoad();
  static void dressFrame(QWidget *frame);
  static void stylePages(const EditorViews &views);
  void setUpObservers();
  void setUpModeContent();
  void connectControls();
  void report(const QString &message);
  void applyWindowFrame(const QRectF &layoutFrame);
  void layoutVideo();
  void scheduleAutomaticCopy();
  QPointF visibleCanvasCentre() const;

  QPointer<QWidget> window_;
  std::unique_ptr<QWidget> adoptedFrame_;
  EditorViews adoptedViews_; // built in the adopted frame ahead, or none
  SKTDocument *document_ = nullptr;
  GraphicsSelection *selection_ = nullptr;
  EditorViews views_;
  QPointer<SKTGraphicView> graphicView_;
  EditorToolbar *toolbar_ = nullptr;
  EffectPopovers *popovers_ = nullptr;
  ToolActions *tools_ = nullptr;
  EditorZoom *zoom_ = nullptr;
  EditorColors *colors_ = nullptr;
  GraphicContextMenu *contextMenu_ = nullptr;
  std::unique_ptr<EditorVideoContent> videoContent_;
  std::unique_ptr<EditorMakerContent> makerContent_;
  // Every observation the editor makes is tied to this object: deleting it
  // ends them all at once.
  std::unique_ptr<QObject> observers_;
  QTimer defaultToolTimer_;
  SKTGraphicPtr selectedTool_;
  QPointer<QWidget> iCurrentSelectedView_;
  QImage image_;
  QRectF gifGraphicFrame_;
  QRectF lastWindowFrame_;
  EditorSizing::ImageLayout lastImageLayout_;
  QSizeF videoTrackSize_;
  QPointer<QMenu> saveMenu_;
  bool saved_ = false;
  std::optional<platform::QuitHold> unsavedHold_; // while an image capture is unsaved
  void dropHoldUnlessImage();
  EditorOpening opening_;
  bool closeEnabled_ = true;
  bool closingForGood_ = false;
  bool cleanedUp_ = false;
  bool inFullScreenMode_ = false;
  bool sizing_ = false; // guards the resize handler against re-entry
  QSize appliedClientSize_;
  QElapsedTimer frameApplied_;
};
