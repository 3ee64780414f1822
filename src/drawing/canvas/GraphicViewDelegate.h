#pragma once

#include "drawing/SKTGraphic.h"

#include <QImage>
#include <QList>

class QMouseEvent;

// What the canvas reports to the editor window that owns it: its one way up
// (the canvas posts no notifications). Every call is made on the main
// thread, synchronously, from the canvas's event handling or drawing. The
// canvas does not own its delegate.
class GraphicViewDelegate {
public:
  virtual ~GraphicViewDelegate() = default;

  virtual void toolDidSelect(SKTGraphicPtr graphic) = 0;
  virtual void doubleClickSelected(bool isDoubleClick) = 0;
  virtual void mouseEnteredGraphic(SKTGraphicPtr graphic) = 0;
  // The canvas always passes none.
  virtual void mouseExitedGraphic(SKTGraphicPtr graphic) = 0;
  virtual void setImageInCanvas(const QImage &image) = 0;
  virtual void magnifyValue(double ratio) = 0;
  virtual void pixelateValue(double size) = 0;
  virtual void addGraphicsForVideo(SKTGraphicPtr graphic) = 0;
  virtual void deleteGraphicsForVideo(const SKTGraphicList &graphics) = 0;
  virtual void refreshGraphicsForVideo(const SKTGraphicList &graphics) = 0;
  virtual void mouseClickedGraphic() = 0;
  virtual void didClickUndo() = 0;
  virtual void rightMouseDownGraphic(SKTGraphicPtr graphic) = 0;
  virtual void addedArrowCaptionGraphic_withEvent(SKTGraphicPtr graphic, QMouseEvent *event) = 0;

  // The selection as the drawing pass shows it, once for every graphic it
  // draws: selected is true when the graphic got its handles (selected,
  // handles shown, neither being created nor edited). The editor enables
  // its Select All and Deselect All items from these.
  virtual void graphicDrawnSelected(bool selected) = 0;
  // Editing was asked to start on a graphic: after every creation with a
  // size, a double click with the selection tool and a click on a step with
  // a drawing tool (whether or not the graphic has an editing view).
  virtual void graphicAddedForEditing() = 0;
};
