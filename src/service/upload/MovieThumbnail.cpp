/*
 * Takes one frame of a movie, encodes it as PNG and wraps it in an item ready for upload. writePng
 * returns at the first step that fails and leaves the path empty, which createThumbnailItem takes
 * as the sign of failure.
 */
#include "service/upload/MovieThumbnail.h"

#include "platform/Folders.h"
#include "platform/media/MovieFrame.h"
#include "service/upload/FileAttachmentWrapper.h"

#include <QBuffer>
#include <QFile>

namespace MovieThumbnail {

Result writePng(const QString &moviePath, double seconds) {
  Result result;
  result.image = platform::media::movieFrameAt(moviePath, seconds, &result.error);
  if (result.image.isNull())
    return result;
  // Encoded in memory first, so the same bytes serve both the file and the upload item.
  QBuffer buffer(&result.png);
  buffer.open(QIODevice::WriteOnly);
  if (!result.image.save(&buffer, "PNG")) {
    result.error = QStringLiteral("The movie's frame could not be written as a picture.");
    return result;
  }
  const QString path =
      platform::Folders::makeUniqueTempFile(QStringLiteral("thumbnail-"), QStringLiteral(".png"));
  // A short write counts as a failure, and flush brings out errors still hidden by buffering. The
  // partial file is then removed.
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(result.png) != result.png.size() || !file.flush()) {
    if (!path.isEmpty())
      QFile::remove(path);
    result.error = QStringLiteral("The thumbnail could not be saved in the temporary folder.");
    return result;
  }
  // Set last, so a path means a complete file. The image and the PNG bytes may be filled even when
  // a later step failed.
  result.path = path;
  return result;
}

FileAttachmentWrapper *createThumbnailItem(const QString &moviePath, const QString &attachmentId,
                                           double seconds, QObject *parent, QString *error) {
  Result made = writePng(moviePath, seconds);
  if (made.path.isEmpty()) {
    if (error)
      *error = made.error;
    return nullptr;
  }
  auto *item = new FileAttachmentWrapper(parent);
  // Also sets hasFileData, so the upload is sent from these bytes and not from the file.
  item->setIFileData(made.png);
  item->iFileSize = double(made.png.size());
  item->iImage = made.image;
  item->iFileStoragePath = made.path;
  // The upload request reads the id back from the part before the dot: id 26 gives 26.png, and the
  // request takes 26 from it.
  item->iFileName = attachmentId + QStringLiteral(".png");
  item->iContentType = 0;
  item->isVideoThumbUpload = true;
  return item;
}

} // namespace MovieThumbnail
