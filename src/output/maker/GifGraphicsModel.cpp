/*
 * A frame is built once from a decoded image: its thumbnail is made at that moment, while the
 * picture goes into compressed storage. Each duration passes through clampDuration(), whichever
 * way it is set.
 */
#include "output/maker/GifGraphicsModel.h"

#include "drawing/ImageUtilities.h"

#include <QFileInfo>

#include <algorithm>

std::shared_ptr<GifGraphicsModel> GifGraphicsModel::make(const QImage &image, qint64 duration,
                                                         const QString &originalPath,
                                                         const QByteArray &fileBytes) {
  auto frame = std::make_shared<GifGraphicsModel>();
  frame->imageGif = fileBytes.isEmpty() ? StoredPicture::fromImage(image)
                                        : StoredPicture::fromFile(fileBytes, image);
  frame->imageThumbnail =
      NSImage::resizeImageAspectFill_size(image, QSize(kThumbnailWidth, kThumbnailHeight));
  frame->originalPath = originalPath;
  frame->setDuration(duration);
  return frame;
}

qint64 GifGraphicsModel::clampDuration(qint64 seconds) {
  // 0 becomes 1 and 5000 becomes 3600.
  return std::clamp(seconds, kMinDuration, kMaxDuration);
}

void GifGraphicsModel::setDuration(qint64 seconds) {
  duration_ = clampDuration(seconds);
}

qint64 GifGraphicsModel::byteSize() const {
  if (!originalPath.isEmpty()) {
    // The file is looked up on each call; once it has been deleted or moved, the size of the
    // stored picture counts instead.
    const QFileInfo info(originalPath);
    if (info.exists())
      return info.size();
  }
  return imageGif.sizeInBytes();
}
