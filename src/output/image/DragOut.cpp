#include "output/image/DragOut.h"

#include "platform/Dispatch.h"

#include <QDrag>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace DragOut {

QMimeData *mimeDataFor(const QString &path) {
  auto *data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(path)});
  return data;
}

namespace {

void realDrag(QWidget *source, const QString &path, const QImage &picture) {
  if (!source || !(QGuiApplication::mouseButtons() & Qt::LeftButton))
    return; // released meanwhile: the file stays, nothing is dragged
  auto *drag = new QDrag(source);
  drag->setMimeData(mimeDataFor(path));
  QImage icon = picture.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  drag->setPixmap(QPixmap::fromImage(icon));
  drag->setHotSpot(QPoint(16, 16));
  drag->exec(Qt::CopyAction);
}

} // namespace

void start(const OutputContext &context, QWidget *source, StartDrag startDrag) {
  const QImage image = context.flattened();
  if (image.isNull()) {
    context.error(QObject::tr("There is no capture to drag."));
    return;
  }
  if (!startDrag)
    startDrag = realDrag;
  QPointer<QWidget> src(source);
  QPointer<QObject> editor = context.editor;
  auto report = context.reportError;
  platform::dispatchGlobal([image, src, editor, report, startDrag] {
    auto written = std::make_shared<ImageFiles::Written>(ImageFiles::writeDragFile(image));
    platform::dispatchMain([written, image, src, editor, report, startDrag] {
      if (!written->ok()) {
        if (editor && report)
          report(
              QObject::tr("The image could not be written for dragging. %1").arg(written->error));
        return;
      }
      if (src)
        startDrag(src, written->path, image);
    });
  });
}

} // namespace DragOut
