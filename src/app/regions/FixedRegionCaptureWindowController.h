#pragma once

#include "appcore/hotkeys/HotKeyObject.h"

#include <QPixmap>
#include <QWidget>

class QLabel;

// A translucent frame exactly as large as one fixed region. The user drags
// it over what they want and double-clicks it to capture the rectangle
// under it; Esc in any window of the program dismisses it. Without a
// compositor a window cannot be see-through: the frame then shows a picture
// of the screen taken as it opened, so that it looks and handles the same
// (its hint readable, dragged from anywhere inside).
class FixedRegionCaptureWindowController : public QWidget {
  Q_OBJECT
public:
  explicit FixedRegionCaptureWindowController(QWidget *parent = nullptr);
  ~FixedRegionCaptureWindowController() override;

  // Top-left origin of a w x h frame for a position title on a screen of
  // the given size; any unknown title means the bottom-left corner.
  static QPoint originFor(const QString &position, int w, int h, const QSize &screen);

  // Sizes and places the frame for a region record (not resizable).
  void placeForRegion(const HotKeyObject &record, const QRect &screen);
  void setFrameLabels();
  void closeWindow();

  // Makes a frame for the record, hands it to the application object and
  // wires it to the capture commands (the double-click grabs the region).
  static FixedRegionCaptureWindowController *openForRegion(const HotKeyObject &record);

  QLabel *lblWindowWidth() const { return width_; }
  QLabel *lblWindowHeight() const { return height_; }
  // The picture of the screen shown through the frame (null with a compositor).
  const QPixmap &backdrop() const { return backdrop_; }
  QLabel *infoLabel() const { return info_; }

signals:
  // The frame's rectangle in screen coordinates, y from the top.
  void clickScreenShotWithRegion(const QRect &rect);
  void closeFixedRegionCaptureWindow();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;
  void moveEvent(QMoveEvent *e) override;
  void paintEvent(QPaintEvent *e) override;

private:
  QLabel *info_;
  QLabel *width_;
  QLabel *height_;
  QWidget *sizes_;
  QPoint dragOffset_;
  QPixmap backdrop_;
  QPoint backdropOrigin_;
};
