/*
 * Puts a capture on the clipboard and sorts what a paste finds there. Copying hands over a data
 * object that holds the image and delays its PNG form; the timer and a program's request both go
 * through startEncoding, so at most one encoding runs per copy. Reading works on any clipboard
 * data and yields a kind plus the path or image that goes with it.
 */
#include "app/capture/CaptureClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTimer>
#include <QtConcurrent>

CaptureMimeData::CaptureMimeData(const QImage &image) : image_(image) {
  // Passing this as context cancels the timer if the clipboard content is replaced first.
  QTimer::singleShot(kEncodeDelayMs, this, [this] { startEncoding(); });
}

CaptureMimeData::~CaptureMimeData() {
  // Waits for a running encoding; returns at once if none was started.
  png_.waitForFinished();
}

void CaptureMimeData::startEncoding() const {
  if (png_.isValid())
    return;
  // The worker gets its own QImage handle, which shares the pixels, so it never touches this
  // object.
  png_ = QtConcurrent::run([image = image_] { return encodePng(image); });
}

QByteArray CaptureMimeData::encodePng(const QImage &image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.setQuality(kPngQuality);
  writer.write(image);
  return bytes;
}

QByteArray CaptureMimeData::png() const {
  startEncoding();
  // Blocks until the worker is done; later requests reuse the same bytes.
  return png_.result();
}

QStringList CaptureMimeData::formats() const {
  return {QStringLiteral("image/png"), QStringLiteral("application/x-qt-image")};
}

bool CaptureMimeData::hasFormat(const QString &mimeType) const {
  return formats().contains(mimeType);
}

QVariant CaptureMimeData::retrieveData(const QString &mimeType, QMetaType type) const {
  if (mimeType == QLatin1String("image/png"))
    return png();
  // The raw image needs no encoding, so these requests never wait.
  if (mimeType == QLatin1String("application/x-qt-image") || type.id() == QMetaType::QImage)
    return image_;
  return QMimeData::retrieveData(mimeType, type);
}

namespace CaptureClipboard {

void copyImage(const QImage &image) {
  // Returns before the clear, so a null image leaves the old content in place.
  if (image.isNull())
    return;
  QClipboard *clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  // The clipboard takes ownership of the object.
  clipboard->setMimeData(new CaptureMimeData(image));
}

bool isAcceptedImageExtension(const QString &path) {
  static const QStringList accepted{
      QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tiff"),
      QStringLiteral("gif"), QStringLiteral("tif"), QStringLiteral("bmp"),  QStringLiteral("icns")};
  // Only the last suffix counts, in lower case: "shot.old.PNG" gives "png" and passes. The content
  // is not looked at.
  return accepted.contains(QFileInfo(path).suffix().toLower());
}

PasteSource readPasteSource(const QMimeData *data) {
  PasteSource source;
  if (!data)
    return source;
  if (data->hasUrls()) {
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty())
      return source; // an empty file list: nothing to open
    // Only the first URL decides. A web address falls through to the image check and, without a
    // usable image, ends as Other.
    if (urls.first().isLocalFile()) {
      // The path exactly as the clipboard gives it: nothing is decoded.
      source.path = urls.first().toLocalFile();
      source.kind =
          isAcceptedImageExtension(source.path) ? PasteSource::File : PasteSource::UnsupportedFile;
      return source;
    }
  }
  if (data->hasImage()) {
    source.image = qvariant_cast<QImage>(data->imageData());
    if (!source.image.isNull()) {
      source.kind = PasteSource::Image;
      return source;
    }
  }
  source.kind = PasteSource::Other;
  return source;
}

} // namespace CaptureClipboard
