#include "output/maker/FrameRenderer.h"

#include "drawing/SKTDocument.h"
#include "drawing/canvas/GraphicsSelection.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "platform/UndoManager.h"

#include <QPainter>

#include <algorithm>

namespace FramePlacement {

QRect rectFor(QSize picture, QSize target, bool keepAspect) {
  if (picture.isEmpty() || target.isEmpty())
    return {};
  const double w = picture.width(), h = picture.height();
  const double W = target.width(), H = target.height();
  double s = std::min(W / w, H / h);
  if (keepAspect)
    s = std::min(1.0, s);
  const int dw = std::max(1, int(w * s)), dh = std::max(1, int(h * s));
  return QRect(target.width() / 2 - dw / 2, target.height() / 2 - dh / 2, dw, dh);
}

QImage render(const QImage &picture, QSize target, const QColor &background, bool keepAspect) {
  if (target.isEmpty())
    return {};
  QImage out(target, QImage::Format_RGB32);
  out.fill(background.isValid() ? background.rgb() : qRgb(211, 211, 211));
  const QRect rect = rectFor(picture.size(), target, keepAspect);
  if (!rect.isEmpty()) {
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage source = picture;
    source.setDevicePixelRatio(1.0);
    if (rect.size() == source.size())
      painter.drawImage(rect.topLeft(), source);
    else
      painter.drawImage(rect, source);
  }
  return out;
}

} // namespace FramePlacement

FrameFlattener::FrameFlattener()
    : document_(std::make_unique<SKTDocument>()), selection_(std::make_unique<GraphicsSelection>()),
      view_(std::make_unique<SKTGraphicView>()) {
  // Putting graphics on this canvas and taking them off again is no edit.
  if (auto *um = document_->undoManager())
    um->disableUndoRegistration();
  view_->bindGraphics(document_.get());
  view_->bindSelection(selection_.get());
}

FrameFlattener::~FrameFlattener() {
  view_->cleanUp();
}

QImage FrameFlattener::flatten(const QImage &picture, const SKTGraphicList &graphics) {
  if (picture.isNull() || graphics.isEmpty())
    return picture;
  view_->setSelectedImage(picture);
  view_->setgraphics(graphics);
  QImage out = view_->imageRepresentation();
  view_->setgraphics({});
  view_->setSelectedImage(QImage());
  return out;
}
