/*
 * Draws the current movie frame on black and keeps an annotation canvas lying over it. Setting the
 * movie size, setting a canvas or resizing the view leads to placeCanvas, which takes its position
 * and zoom from pictureRect. Painting uses that same rectangle, so annotations and picture stay
 * aligned.
 */
#include "output/video/VideoPlayerView.h"

#include "drawing/canvas/SKTGraphicView.h"
#include "platform/media/MediaEngine.h"

#include <QPainter>

namespace output::video {

VideoPlayerView::VideoPlayerView(QWidget *parent) : QWidget(parent) {
  // Qt no longer clears the background before painting, so paintEvent must cover the whole widget
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(160, 90);
}

void VideoPlayerView::setMovieSize(const QSize &size) {
  movieSize_ = size;
  placeCanvas();
  update();
}

SKTGraphicView *VideoPlayerView::canvas() const {
  return canvas_.data();
}

void VideoPlayerView::setCanvas(SKTGraphicView *canvas) {
  canvas_ = canvas;
  if (canvas_) {
    canvas_->setParent(this);
    canvas_->setAttribute(Qt::WA_TranslucentBackground);
    canvas_->setAutoFillBackground(false);
    canvas_->show();
  }
  placeCanvas();
}

void VideoPlayerView::setPictureRect(const QRect &rect) {
  placedRect_ = rect;
  update();
}

QRect VideoPlayerView::pictureRect() const {
  if (!placedRect_.isEmpty())
    return placedRect_;
  if (movieSize_.isEmpty())
    return rect();
  const QSize fitted = platform::media::fitInside(movieSize_, size());
  // Centres the fitted size: 800x450 in an 800x600 view starts at (0, 75).
  return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void VideoPlayerView::showFrame(const QImage &frame) {
  frame_ = frame;
  update(pictureRect());
}

void VideoPlayerView::placeCanvas() {
  if (!canvas_ || movieSize_.isEmpty())
    return;
  const QRect r = pictureRect();
  canvas_->setVideoSize(QSizeF(movieSize_));
  // Width alone sets the zoom, as the fit keeps the aspect: a 1920-wide movie shown 960 wide gives
  // 0.5.
  canvas_->setZoomFactor(double(r.width()) / movieSize_.width());
  canvas_->move(r.topLeft());
  canvas_->raise();
}

void VideoPlayerView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!frame_.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(pictureRect(), frame_);
  }
}

void VideoPlayerView::resizeEvent(QResizeEvent *) {
  placeCanvas();
}

} // namespace output::video
