#pragma once

#include "drawing/SKTGraphic.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <memory>

class QMouseEvent;
class SKTGraphicView;

// The canvas's left-mouse drags: creating a graphic by dragging out its
// size, moving the selection, resizing by a handle and the marquee. A press
// starts one (begin...), every move advances it (trackTo) and the release
// ends it (end), which also does what the drag's end reports: undo names
// and the delegate's calls. One drag at a time.
class CanvasDragTracker {
public:
  enum class Mode { None, Create, Move, Resize, Marquee, SwallowUntilUp };

  explicit CanvasDragTracker(SKTGraphicView &view) : view_(view) {}
  CanvasDragTracker(const CanvasDragTracker &) = delete;
  CanvasDragTracker &operator=(const CanvasDragTracker &) = delete;

  Mode mode() const { return state_.mode; }
  bool isTracking() const { return state_.mode != Mode::None; }
  QPointF lastPoint() const { return state_.last; }
  // The graphic being created, from the press until the drag ends.
  SKTGraphicPtr creatingGraphic() const { return creating_; }
  // The marquee's rubber band; the zero rectangle when none.
  QRectF marqueeSelectionBounds() const { return marquee_; }

  // Makes a graphic of that class at the event's point and sizes it by the
  // drag that follows (a watermark is placed at once).
  void createGraphic(const QString &className, QMouseEvent *event);
  void beginMove(const QPointF &p);
  void beginResize(const SKTGraphicPtr &graphic, int handle, const QPointF &p);
  void beginMarquee(const QPointF &p);
  // The rest of a click goes nowhere (Shift-click on a selected graphic).
  void swallowUntilUp();

  void trackTo(const QPointF &p);
  // Ends the drag at p; answers the mode that ended.
  Mode end(const QPointF &p);

private:
  struct State {
    Mode mode = Mode::None;
    QPointF start; // press point (canvas)
    QPointF last;  // last applied point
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
    std::shared_ptr<QMouseEvent> pressEvent;
  };

  void finishCreation();
  void finishResize();
  void finishMove();
  void discardCreatedGraphic();

  SKTGraphicView &view_;
  State state_;
  SKTGraphicPtr creating_;
  QRectF marquee_;
};
