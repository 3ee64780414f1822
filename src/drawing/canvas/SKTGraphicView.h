#pragma once

#include "drawing/SKTGraphic.h"
#include "drawing/SKTToolPaletteController.h"
#include "drawing/canvas/CanvasCropHistory.h"
#include "drawing/canvas/CanvasDragTracker.h"
#include "drawing/canvas/CanvasEffects.h"
#include "drawing/canvas/CanvasTextEditor.h"
#include "drawing/canvas/GraphicViewDelegate.h"
#include "drawing/canvas/GraphicsSelection.h"
#include "drawing/canvas/NSRotateButton.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;
class SKTDocument;
namespace platform {
class UndoManager;
}

// The annotation canvas: shows the capture as its background and draws the
// document's graphics over it, front-most (index 0) last. It does not own
// the graphics: it follows the document's graphics array and a selection,
// redrawing only what changed. It reports to the editor through its
// delegate only.
//
// Canvas coordinates are points, flipped (y grows downward). The widget is
// the canvas scaled by zoomFactor().
//
// The view is the facade of the canvas; three collaborators do the work
// that keeps state of its own, and the operations below forward to them:
//   CanvasDragTracker  creation, move, resize and marquee drags
//   CanvasTextEditor   the in-place editing view of texts and steps
//   CanvasCropHistory  the crop, its history and its undo steps
// Mouse drags are event-driven: a press starts a drag in the tracker,
// moves advance it and the release ends it.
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
  SKTDocument *document() const;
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
  // The selected palette row. Defaults to the shared tool palette; tests
  // and the video mode may install their own.
  void setToolRowSource(std::function<SKTToolRow()> source) { toolRowSource_ = std::move(source); }
  SKTToolRow selectedToolRow() const;
  bool cropToolSelected() const { return selectedToolRow() == SKTToolRow::Crop; }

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

  // ---- Creation, selection and drags (the drag tracker) ----
  void createGraphicOfClass_withEvent(const QString &className, QMouseEvent *event);
  void selectGraphic(QMouseEvent *event);
  void moveSelectedGraphicsWithEvent(QMouseEvent *event);
  void resizeGraphic_usingHandle_withEvent(const SKTGraphicPtr &graphic, int handle,
                                           QMouseEvent *event);
  void marqueeSelectWithEvent(QMouseEvent *event);
  bool doubleClickGraphic() const { return isDoubleClickGraphic_; }
  SKTGraphicPtr creatingGraphic() const { return tracker_.creatingGraphic(); }
  QRectF marqueeSelectionBounds() const { return tracker_.marqueeSelectionBounds(); }

  // ---- Editing in place (the text editor) ----
  void startEditingGraphic(const SKTGraphicPtr &graphic);
  void stopEditing();
  QWidget *editingView() const { return textEditor_.editingView(); }
  SKTGraphicPtr editingGraphic() const { return textEditor_.editingGraphic(); }
  // Where the editing view shows on the canvas widget (zoomed), or an
  // empty rectangle when nothing is edited.
  QRect editingViewDisplayRect() const { return textEditor_.displayRect(); }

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
  const CanvasEffects::MagnifierCache &magnifierCache() const { return magnifierCache_; }

  // ---- Crop (the crop history) ----
  QImage getCropImage() { return crop_.getCropImage(); }
  void removeCropView() { crop_.removeCropView(); }
  QRectF cropRect() const { return crop_.cropRect(); }
  int cropIndex() const { return crop_.cropIndex(); }
  void setCropIndex(int index) { crop_.setCropIndex(index); }
  QList<CropGrpahics> &arrCroppedImages() { return crop_.entries(); }
  // Entry 0 of the history: the capture (image and GIF modes).
  void resetCropHistory(const QImage &capture) { crop_.reset(capture); }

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

private:
  void applyCanvasSize();
  // The collaborators work on the canvas through the model access below.
  friend class CanvasDragTracker;
  friend class CanvasTextEditor;
  friend class CanvasCropHistory;

  // model access
  void insertGraphics(const SKTGraphicList &graphics, const QList<int> &indexes);
  void removeGraphicsAtIndexes(const QList<int> &indexes);
  int indexOfGraphic(const SKTGraphic *graphic) const;
  void setUndoActionName(const QString &key);
  void setUndoActionNameText(const QString &text);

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

  // input
  void selectAndTrackMouseWithEvent(QMouseEvent *event);
  void hover(const QPointF &p);
  void rightMouseDown(QMouseEvent *event);
  QPointF eventPoint(const QMouseEvent *event) const;

  // edit helpers
  void alignWith(const QString &undoKey,
                 const std::function<QRectF(const QRectF &reference, const QRectF &bounds)> &rule);
  void removeGraphicsForDelete(const SKTGraphicList &graphics, const QList<int> &indexes);
  void writeToPasteboard(const SKTGraphicList &graphics);
  void hideRotateButtonWithoutWatermarks();
  void applyDroppedColor(const QColor &color, const QPointF &p);
  Qt::DropAction dragOperationFor(const QMimeData *data, const QPointF &p) const;

  QPointer<SKTDocument> document_;
  QPointer<GraphicsSelection> selection_;
  QList<QMetaObject::Connection> documentConnections_;
  QList<QMetaObject::Connection> selectionConnections_;
  QList<QMetaObject::Connection> undoConnections_;
  SKTGraphicList observed_;
  std::function<SKTToolRow()> toolRowSource_;

  QImage image_;
  QSizeF canvasSize_;
  double zoom_ = 1.0;

  bool isHidingHandles_ = false;
  // Selected graphics already reported to the delegate by a drawing pass;
  // a graphic is reported again only after it was deselected.
  QSet<const SKTGraphic *> reportedSelected_;
  QTimer handleShowingTimer_;
  qint64 pasteboardChangeCount_ = -1;
  qint64 pasteCascadeNumber_ = 0;
  QPointF pasteCascadeDelta_{10, 10};
  std::optional<QList<int>> undoSelectionIndexes_;
  bool isDoubleClickGraphic_ = false;
  bool isUndoGroupingStarted_ = false;
  QRectF magnifyRectGlobal_;
  QRectF pixelateRectGlobal_;
  NSRotateButton *btnRotate_ = nullptr;
  QString watermarkUrl_;
  qint64 indexTag_ = 0;
  CanvasEffects::PixellateCache pixellateCache_;
  CanvasEffects::MagnifierCache magnifierCache_;
  CanvasEffects::StrokeCache ringCache_; // the magnifiers' rings
  bool exporting_ = false;

  CanvasDragTracker tracker_{*this};
  CanvasTextEditor textEditor_{*this};
  CanvasCropHistory crop_{*this};
};
