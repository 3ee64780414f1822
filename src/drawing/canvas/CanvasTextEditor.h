#pragma once

#include "drawing/SKTGraphic.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

class QGraphicsProxyWidget;
class QGraphicsView;
class SKTGraphicView;

// In-place editing on the canvas: the editing view a text, caption or step
// gives for itself, shown over the graphic at the canvas's zoom, and what
// ending the edit does to the graphic. One graphic at a time.
class CanvasTextEditor : public QObject {
  Q_OBJECT
public:
  explicit CanvasTextEditor(SKTGraphicView &view);

  QWidget *editingView() const { return editingView_; }
  SKTGraphicPtr editingGraphic() const { return editingGraphic_; }
  // Where the editing view shows on the canvas widget (zoomed), or an
  // empty rectangle when nothing is edited.
  QRect displayRect() const;

  // Asks the graphic for its editing view and shows it. Nothing when a
  // graphic is being edited already; answers whether a view was made.
  bool startEditing(const SKTGraphicPtr &graphic);
  // Hands the view back to the graphic; a text or step left empty is
  // deleted. Nothing when nothing is edited.
  void stopEditing();
  // Shows the editing view at the current zoom: a child of the canvas at
  // zoom 1, else inside a scaled host, laid out exactly as at zoom 1.
  void placeEditingView();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void frameChanged();
  // The editing view's frame in canvas points.
  QRectF framePoints() const;
  void releaseHost();

  SKTGraphicView &view_;
  SKTGraphicPtr editingGraphic_;
  QPointer<QWidget> editingView_;
  QRectF editingViewFrame_; // points
  QPointer<QGraphicsView> editingHost_;
  QGraphicsProxyWidget *editingProxy_ = nullptr;
};
