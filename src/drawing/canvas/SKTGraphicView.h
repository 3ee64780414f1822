#pragma once

#include "drawing/SKTGraphic.h"
#include "drawing/canvas/CanvasEffects.h"
#include "drawing/canvas/CropGrpahics.h"
#include "drawing/canvas/GraphicViewDelegate.h"
#include "drawing/canvas/GraphicsSelection.h"
#include "drawing/canvas/NSRotateButton.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class QGraphicsProxyWidget;
class QGraphicsView;
class QMimeData;
class SKTDocument;
namespace platform {
class UndoManager;
}

// The annotation canvas: shows the capture as its background and draws the
// document's graphics over it, front-most (index 0) last. It does not own
// the graphics: it follows the document's graphics array and a selection,
// redrawing only what changed.
//
// Canvas coordinates are points, flipped (y grows downward). The widget is
// the canvas scaled by zoomFactor().
//
// Mouse drags are event-driven: a press starts a tracking state (create,
// move, resize, marquee), moves advance it and the release ends it.
class SKTGraphicView : public QWidget, public NSRotateButtonDelegate {
  Q_OBJECT
  Q_PROPERTY(QList<int> selectionIndexes READ selectionIndexes WRITE changeSelectionIndexes)
public:
  explicit SKTGraphicView(QWidget *parent = nullptr);
  ~SKTGraphicView() override;

  // ---- Bindings ----
  void bindGraphics(SKTDocument *document);
  void unbindGraphics();
  void bindSelection(GraphicsSelection *selection);
  void unbindSelection();
  SKTDocument *document() const { return document_; }
  platform::UndoManager *undoManager() const;

  SKTGraphicList graphics() const;
  // Replaces the bound array's content (GIF frames show their own graphics).
  void setgraphics(const SKTGraphicList &graphics);
  QList<int> selectionIndexes() const;
  void changeSelectionIndexes(const QList<int> &indexes);
  SKTGraphicList selectedGraphics() const;

  // ---- Editor-set state ----
  GraphicViewDelegate *delegate = nullptr;
  QColor fillColor, strokeColor, fontColor;
  std::optional<QFont> font;
  void setWatermarkUrl(const QString &reference) { watermarkUrl_ = reference; }
  QString watermarkUrl() const { return watermarkUrl_; }
  qint64 indexTag() const { return indexTag_; }
  void setIndexTag(qint64 tag) { indexTag_ = tag; }
  // The selected palette row (0 selection, 6 crop, ...). Defaults to the
  // shared tool palette; tests and the video mode may install their own.
  void setToolRowSource(std::function<int()> source) { toolRowSource_ = std::move(source); }
  int selectedToolRow() const;

  // ---- Background and size ----
  void setSelectedImage(const QImage &image);
  QImage image() const { return image_; }
  void setVideoSize(const QSizeF &size);
  QSizeF canvasSize() const { return canvasSize_; }
  void clearImage();
  void cleanUp();
  void setZoomFactor(double factor);
  double zoomFactor() const { return zoom_; }
  QPointF canvasPointFromWidget(const QPointF &p) const { return p / zoom_; }

  // ---- Handles ----
  void hideHandlesMomentarily();
  void unhideHandlesForTimer();
  void hideSelectionHandles();
  bool isHidingHandles() const { return isHidingHandles_; }
  void invalidateHandlesOfGraphics(const SKTGraphicList &graphics);

  // ---- Drawing ----
  // The drawing pass over the dirty rectangle r (points).
  void drawRect(QPainter &painter, const QRectF &r);
  // The canvas flattened for export at the background's pixel size: ends
  // editing and shows no handle, marquee or rotate button.
  QImage imageRepresentation();

  // ---- Hit testing ----
  SKTGraphicPtr graphicUnderPoint_index_isSelected_handle(const QPointF &p, int *index = nullptr,
                                                          bool *isSelected = nullptr,
                                                          int *handle = nullptr) const;
  SKTGraphicPtr graphicUnderPoint(const QPointF &p) const;
  SKTGraphicList graphicsUnderPoint(const QPointF &p) const;
  QList<int> indexesOfGraphicsIntersectingRect(const QRectF &r) const;
  static std::optional<QPainterPath> tapTargetForPath(const std::optional<SKTBezierPath> &path);

  // ---- Creation and selection ----
  void createGraphicOfClass_withEvent(const QString &className, QMouseEvent *event);
  void selectGraphic(QMouseEvent *event);
  bool doubleClickGraphic() const { return isDoubleClickGraphic_; }
  SKTGraphicPtr creatingGraphic() const { return creatingGraphic_; }
  QRectF marqueeSelectionBounds() const { return marqueeSelectionBounds_; }

  // ---- Editing in place ----
  void startEditingGraphic(const SKTGraphicPtr &graphic);
  void stopEditing();
  QWidget *editingView() const { return editingView_; }
  SKTGraphicPtr editingGraphic() const { return editingGraphic_; }
  // Where the editing view shows on the canvas widget (zoomed), or an
  // empty rectangle when nothing is edited.
  QRect editingViewDisplayRect() const;

  // ---- Effects ----
  QImage getMagnifiedImageArea_magnificationRatio(const QRectF &r, double ratio) const;
  QImage getPixelateImageArea_factor(const QRectF &r, float factor);
  void rotateImageByDegree(double degrees) override;
  void showRotateButton(bool show);
  void removeWatermarkButtonViews();
  NSRotateButton *rotateButton() const { return btnRotate_; }
  QRectF magnifyRectGlobal() const { return magnifyRectGlobal_; }
  QRectF pixelateRectGlobal() const { return pixelateRectGlobal_; }
  const CanvasEffects::PixellateCache &pixellateCache() const { return pixellateCache_; }

  // ---- Crop ----
  QImage getCropImage();
  void removeCropView();
  QRectF cropRect() const { return cropRect_; }
  int cropIndex() const { return cropIndex_; }
  void setCropIndex(int index) { cropIndex_ = index; }
  QList<CropGrpahics> &arrCroppedImages() { return arrCroppedImages_; }
  // Entry 0 of the history: the capture (image and GIF modes).
  void resetCropHistory(const QImage &capture);

  // ---- Undo ----
  void undo();
  void redo();
  bool canUndo() const;
  bool canRedo() const;
  bool isUndoGroupingStarted() const { return isUndoGroupingStarted_; }

  // ---- Edit actions ----
  void copy();
  void cut();
  void paste();
  void copyGraphic(const SKTGraphicPtr &graphic);
  void pasteGraphic() { paste(); }
  void deleteSelection(); // the Delete action
  void deleteGraphic(const SKTGraphicPtr &graphic);
  void clearAll();
  void selectAll();
  void deselectAll();
  void alignLeftEdges();
  void alignRightEdges();
  void alignTopEdges();
  void alignBottomEdges();
  void alignHorizontalCenters();
  void alignVerticalCenters();
  void makeSameWidth();
  void makeSameHeight();
  void makeNaturalSize();
  void bringToFront();
  void sendToBack();
  void bringGraphicToFront(const SKTGraphicPtr &graphic);
  void sendGraphicToBack(const SKTGraphicPtr &graphic);
  enum class Action {
    Cut,
    Copy,
    Paste,
    Delete,
    SelectAll,
    DeselectAll,
    AlignLeft,
    AlignRight,
    AlignTop,
    AlignBottom,
    AlignHorizontalCenters,
    AlignVerticalCenters,
    MakeSameWidth,
    MakeSameHeight,
    MakeNaturalSize,
    BringToFront,
    SendToBack,
    Undo,
    Redo
  };
  bool validateAction(Action action) const;
  qint64 pasteboardChangeCount() const { return pasteboardChangeCount_; }
  qint64 pasteCascadeNumber() const { return pasteCascadeNumber_; }
  QPointF pasteCascadeDelta() const { return pasteCascadeDelta_; }
  // Presents a drawing error (a sheet in the editor); tests may replace it.
  std::function<void(const drawing::DrawingError &)> presentError;

  // ---- Keys ----
  void moveSelectedGraphicsByX_y(double dx, double dy);
  void moveLeft() { moveSelectedGraphicsByX_y(-1, 0); }
  void moveRight() { moveSelectedGraphicsByX_y(1, 0); }
  void moveUp() { moveSelectedGraphicsByX_y(0, -1); }
  void moveDown() { moveSelectedGraphicsByX_y(0, 1); }

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  enum class Tracking { None, Create, Move, Resize, Marquee, SwallowUntilUp };
  struct DragState {
    Tracking mode = Tracking::None;
    QPointF start;  // press point (canvas)
    QPointF last;   // last applied point
    QPointF offset; // press point - selection origin (grid)
    bool started = false;
    bool moved = false;
    int handle = 0;
    SKTGraphicPtr graphic; // resized or created graphic
    SKTGraphicList moving;
    QList<int> marqueeStart;
    // creation
    bool groupsByEventBefore = true;
    bool cropTool = false;
    bool registrationWasEnabled = true;
    std::unique_ptr<QMouseEvent> pressEvent;
  };

  // model access
  void insertGraphics(const SKTGraphicList &graphics, const QList<int> &indexes);
  void removeGraphicsAtIndexes(const QList<int> &indexes);
  int indexOfGraphic(const SKTGraphic *graphic) const;
  void setUndoActionName(const QString &key);
  void setUndoActionNameText(const QString &text);
  bool cropToolSelected() const { return selectedToolRow() == 6; }

  // observation
  void observeGraphics(const SKTGraphicList &graphics);
  void stopObservingGraphics(const SKTGraphicList &graphics);
  void graphicsArrayChanged();
  void selectionChanged(const QList<int> &oldIndexes, const QList<int> &newIndexes);
  void redisplay(const QRectF &canvasRect);
  void redisplayAll() { update(); }

  // drawing steps
  bool isEffectEligible(const SKTGraphic &graphic) const;
  void magnifyGraphic(QPainter &painter, SKTGraphic &graphic);
  void pixelateGraphic(QPainter &painter, SKTGraphic &graphic);
  void watermarkGraphic_withRotation(QPainter &painter, SKTGraphic &graphic, double degrees);
  void drawPass(QPainter &painter, const QRectF &r, bool forExport);

  // tracking
  void selectAndTrackMouseWithEvent(QMouseEvent *event);
  void beginMove(const QPointF &p);
  void beginResize(const SKTGraphicPtr &graphic, int handle, const QPointF &p);
  void beginMarquee(const QPointF &p);
  void trackTo(const QPointF &p);
  void endTracking(const QPointF &p);
  void finishCreation();
  void finishResize();
  void finishMove();
  void hover(const QPointF &p);
  void rightMouseDown(QMouseEvent *event);
  QPointF eventPoint(const QMouseEvent *event) const;

  // edit helpers
  void alignWith(const QString &undoKey,
                 const std::function<QRectF(const QRectF &reference, const QRectF &bounds)> &rule);
  void removeGraphicsForDelete(const SKTGraphicList &graphics, const QList<int> &indexes);
  void editingViewFrameChanged();
  // The editing view's frame in canvas points.
  QRectF editingViewFramePoints() const;
  // Shows the editing view at the zoom: a child of the canvas at zoom 1,
  // else inside a scaled host, so that it is laid out exactly as at zoom 1.
  void placeEditingView();
  void releaseEditingHost();
  void moveGraphicsForCropStep(double dx, double dy, bool placeWatermarks = false);
  bool anyWatermark() const;
  void applyDroppedColor(const QColor &color, const QPointF &p);
  Qt::DropAction dragOperationFor(const QMimeData *data, const QPointF &p) const;

  QPointer<SKTDocument> document_;
  QPointer<GraphicsSelection> selection_;
  QList<QMetaObject::Connection> documentConnections_;
  QList<QMetaObject::Connection> selectionConnections_;
  QList<QMetaObject::Connection> undoConnections_;
  SKTGraphicList observed_;
  std::function<int()> toolRowSource_;

  QImage image_;
  QSizeF canvasSize_;
  double zoom_ = 1.0;

  SKTGraphicPtr editingGraphic_;
  QPointer<QWidget> editingView_;
  QRectF editingViewFrame_; // points
  QPointer<QGraphicsView> editingHost_;
  QGraphicsProxyWidget *editingProxy_ = nullptr;
  QRectF marqueeSelectionBounds_;
  bool isHidingHandles_ = false;
  QTimer handleShowingTimer_;
  qint64 pasteboardChangeCount_ = -1;
  qint64 pasteCascadeNumber_ = 0;
  QPointF pasteCascadeDelta_{10, 10};
  std::optional<QList<int>> undoSelectionIndexes_;
  bool isDoubleClickGraphic_ = false;
  bool isUndoGroupingStarted_ = false;
  SKTGraphicPtr creatingGraphic_;
  QRectF cropRect_;
  QRectF magnifyRectGlobal_;
  QRectF pixelateRectGlobal_;
  int cropIndex_ = 0;
  QList<CropGrpahics> arrCroppedImages_;
  NSRotateButton *btnRotate_ = nullptr;
  QString watermarkUrl_;
  qint64 indexTag_ = 0;
  DragState drag_;
  CanvasEffects::PixellateCache pixellateCache_;
  bool exporting_ = false;
};
