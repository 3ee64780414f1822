#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace platform {
class UndoManager;
}

namespace DrawingOverlay {
class ShapeView;
class Rectangle;
class Arrow;
class Line;
} // namespace DrawingOverlay

// A simple drawing surface in which every shape is a view of its own:
// rectangles, arrows, lines and text boxes placed over whatever lies beneath
// it. Presses count only strictly inside the drawing area (empty at start,
// so the surface ignores every press until SetDrawRect). The last shape can
// be undone and redone through the window's undo manager.
class DrawingCanvasView : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor iCurrentColor READ iCurrentColor WRITE setICurrentColor)
public:
  explicit DrawingCanvasView(QWidget *parent = nullptr);

  void SetDrawRect(const QRectF &rect) { iDrawRect = rect; }
  QRectF drawRect() const { return iDrawRect; }
  void DrawRectangle();
  void DrawArrow();
  void DrawTextview();
  void DrawLine();
  QColor iCurrentColor() const { return iCurrentColor_; }
  void setICurrentColor(const QColor &color) { iCurrentColor_ = color; }

  // The undo manager of the window; the surface keeps one of its own until
  // one is given.
  void setUndoManager(platform::UndoManager *manager);
  platform::UndoManager *undoManager() const;
  void PerformUndo();
  void PerformRedo();

  // The shape finished last (at most one) and the one taken by the last
  // undo (at most one).
  QList<QWidget *> views() const;
  QList<QWidget *> redoViews() const;

  // The square of side min(|dx|, |dy|) from the press towards the pointer.
  QRectF constrainedCurrentRect() const;

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  enum class Tool { None, Rectangle, Arrow, Textview, Line };
  void dropCurrentShapes();

  QList<QPointer<QWidget>> views_;
  QList<QPointer<QWidget>> iRedoViews;
  QPointF downPoint, currentPoint;
  Tool tool_ = Tool::None;
  QPointer<DrawingOverlay::Rectangle> iCurrentRectangle, iCurrentTextViewRectangle;
  QPointer<DrawingOverlay::Arrow> iCurrentArrow;
  QPointer<DrawingOverlay::Line> iCurrentLine;
  QRectF iDrawRect;
  QColor iCurrentColor_ = Qt::red;
  platform::UndoManager *ownUndoManager_;
  QPointer<platform::UndoManager> undoManager_;
  bool pressed_ = false;
};

// The plain controller of a surface.
class DrawingCanvasViewController : public QObject {
  Q_OBJECT
public:
  explicit DrawingCanvasViewController(QWidget *parentView = nullptr);
  ~DrawingCanvasViewController() override;
  DrawingCanvasView *view() const { return view_; }

private:
  QPointer<DrawingCanvasView> view_;
};
