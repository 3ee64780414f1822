#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class SKTGraphicView;

namespace output::video {

// The movie's picture on black, fitted inside the view with its aspect
// kept, and the annotation canvas laid exactly over it: the canvas keeps the
// movie's size in its own coordinates and is zoomed to the picture's size
// on screen.
class VideoPlayerView : public QWidget {
  Q_OBJECT
public:
  explicit VideoPlayerView(QWidget *parent = nullptr);

  // The movie's upright size (the canvas's coordinates).
  void setMovieSize(const QSize &size);
  QSize movieSize() const { return movieSize_; }
  // The canvas over the picture (reparented into this view, not owned).
  void setCanvas(SKTGraphicView *canvas);
  // Where the picture goes when the window places the canvas itself (its
  // aspect-fit rectangle of the movie); an empty rectangle goes back to
  // fitting the picture inside this view.
  void setPictureRect(const QRect &rect);
  SKTGraphicView *canvas() const;

  void showFrame(const QImage &frame);
  QImage currentFrame() const { return frame_; }
  // Where the picture shows, in this view's coordinates.
  QRect pictureRect() const;

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void placeCanvas();

  QSize movieSize_;
  QRect placedRect_;
  QImage frame_;
  QPointer<SKTGraphicView> canvas_;
};

} // namespace output::video
