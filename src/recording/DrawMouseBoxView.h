#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <QLabel>

namespace recording {

class DrawMouseBoxView;

// The screen recorder, as the region selection view reports to it.
class DrawMouseBoxViewDelegate {
public:
  virtual ~DrawMouseBoxViewDelegate() = default;
  // rect: the selection in the view's coordinates (origin bottom left).
  virtual void drawMouseBoxView_didSelectRect_andWindow(DrawMouseBoxView *view, const QRectF &rect,
                                                        QWidget *window) = 0;
  virtual void mouseEnteredBox(DrawMouseBoxView *view) = 0;
  virtual void mouseExitedBox(DrawMouseBoxView *view) = 0;
};

// One shade over one screen, on which the user drags out the region to
// record: the instruction and the cursor's coordinates follow the pointer,
// the selection is drawn in orange with its size in the middle, and the
// release reports the rectangle. The shade shows the screen as it was when
// the selection started (no compositor is needed), darkened while the
// pointer is over it. The mouse* operations take points in the view's
// bottom-left coordinates; the Qt event handlers feed them.
class DrawMouseBoxView : public QWidget {
  Q_OBJECT
public:
  DrawMouseBoxView(const QRect &screenGeometry, const QImage &frozenScreen,
                   QWidget *parent = nullptr);

  void setDelegate(DrawMouseBoxViewDelegate *d) { delegate_ = d; }
  // 0: the screen as it is; 0.5: darkened (the pointer is over it).
  void setShade(double alpha);
  double shade() const { return shade_; }

  void mouseMovedAt(const QPointF &p);
  void mouseDownAt(const QPointF &p);
  void mouseDraggedAt(const QPointF &p);
  void mouseUpAt(const QPointF &p);
  void cancel(); // Escape: reports an empty selection

  // What the view shows, in its bottom-left coordinates.
  bool showsInstruction() const;
  QRectF instructionFrame() const { return instructionFrame_; }
  QRectF coordinateFrame() const { return coordinateFrame_; }
  QString coordinateText() const;
  QRectF selectionRect() const { return selection_; }
  bool showsSizeLabel() const { return dimension_ != nullptr; }
  QRectF sizeLabelFrame() const { return dimensionFrame_; }
  float sizeLabelFontSize() const { return dimensionFont_; }
  QString sizeLabelText() const;
  bool isTracking() const { return tracking_; }
  // The last area marked for redisplay (Qt coordinates).
  QRect lastDirtyRect() const { return lastDirty_; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  QPointF fromEvent(const QPointF &qtPos) const;
  void place(QWidget *label, const QRectF &frame);
  QRect toQt(const QRectF &r) const;

  DrawMouseBoxViewDelegate *delegate_ = nullptr;
  QImage frozen_;
  double shade_ = 0;
  QPointF mouseDown_;
  bool pressed_ = false;
  QRectF selection_;
  QPointer<QLabel> instruction_;
  QLabel *coordinate_ = nullptr;
  QPointer<QLabel> dimension_;
  QRectF instructionFrame_, coordinateFrame_, dimensionFrame_;
  float dimensionFont_ = 10;
  bool tracking_ = true;
  QRect lastDirty_;
};

} // namespace recording
