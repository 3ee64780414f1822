#pragma once

#include "drawing/SKTGraphic.h"

#include <QImage>
#include <QList>

class QMouseEvent;

// What the canvas reports to the editor window that owns it. Every call is
// made on the main thread, synchronously, from the canvas's event handling
// or drawing. The canvas does not own its delegate.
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
};

// Names of the notifications the canvas posts on the default centre.
namespace CanvasNotifications {
inline constexpr const char *SelectObject = "SELECT_OBJECT_NOTIFICATION";
inline constexpr const char *DeselectObject = "DESELECT_OBJECT_NOTIFICATION";
inline constexpr const char *AddObject = "ADD_OBJECT_NOTIFICATION";
inline constexpr const char *ViewSelected = "VIEW_SELECTED";
inline constexpr const char *ViewUnselected = "VIEW_UNSELECTED";
} // namespace CanvasNotifications
