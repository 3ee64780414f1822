#include "output/image/DragOut.h"

#include "platform/Dispatch.h"

#include <QDrag>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <condition_variable>
#include <mutex>

namespace DragOut {

QMimeData *mimeDataFor(const QString &path) {
  auto *data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(path)});
  return data;
}

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

// The file being written for one drag, shared by the worker and the drag.
class PendingFile {
public:
  void finish(ImageFiles::Written written) {
    std::lock_guard lock(mutex_);
    written_ = std::move(written);
    done_ = true;
    finished_.notify_all();
  }
  // The path once the file is whole (empty when it could not be written,
  // or is not ready after `waitMs`).
  QString waitForPath(int waitMs) {
    std::unique_lock lock(mutex_);
    finished_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return done_; });
    return done_ && written_.ok() ? written_.path : QString();
  }

private:
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  ImageFiles::Written written_;
};

// Offers a URL list, and produces it only when the target asks for it.
class PendingFileData : public QMimeData {
public:
  explicit PendingFileData(std::shared_ptr<PendingFile> file) : file_(std::move(file)) {}
  QStringList formats() const override { return {kUriList}; }
  bool hasFormat(const QString &type) const override { return type == kUriList; }

protected:
  QVariant retrieveData(const QString &type, QMetaType) const override {
    if (type != kUriList)
      return {};
    // An encode at 8K takes well under a second; a stuck worker must not
    // hang the drop for ever.
    const QString path = file_->waitForPath(30000);
    if (path.isEmpty())
      return {};
    return QVariant(QVariantList{QUrl::fromLocalFile(path)});
  }

private:
  std::shared_ptr<PendingFile> file_;
};

// The drag's picture: small, made quickly from a large capture.
QImage dragPicture(const QImage &image) {
  const QImage rough = image.width() > 384 || image.height() > 384
                           ? image.scaled(384, 384, Qt::KeepAspectRatio, Qt::FastTransformation)
                           : image;
  return rough.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void realDrag(QWidget *source, std::unique_ptr<QMimeData> data, const QImage &picture) {
  if (!source || !(QGuiApplication::mouseButtons() & Qt::LeftButton))
    return; // released meanwhile: the file is still written, nothing is dragged
  auto *drag = new QDrag(source);
  drag->setMimeData(data.release());
  drag->setPixmap(QPixmap::fromImage(picture));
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
  auto file = std::make_shared<PendingFile>();
  QPointer<QObject> editor = context.editor;
  auto report = context.reportError;
  platform::dispatchGlobal([image, file, editor, report] {
    ImageFiles::Written written = ImageFiles::writeDragFile(image);
    if (!written.ok())
      platform::dispatchMain([error = written.error, editor, report] {
        if (editor && report)
          report(QObject::tr("The image could not be written for dragging. %1").arg(error));
      });
    file->finish(std::move(written));
  });
  startDrag(source, std::make_unique<PendingFileData>(file), dragPicture(image));
}

} // namespace DragOut
