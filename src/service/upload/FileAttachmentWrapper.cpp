/*
 * Chooses the Content-Type line for an upload's part header. A code other than 0 maps straight to
 * a fixed line; code 0 means an image, whose type is looked up from its bytes, its file or its
 * name, in that order, with JPEG as the fallback. The lines carry no line break, so the code that
 * builds the header must add it.
 */
#include "service/upload/FileAttachmentWrapper.h"

#include <QFileInfo>
#include <QMimeDatabase>

QByteArray FileAttachmentWrapper::contentTypeLine(qint32 code) {
  switch (code) {
  case 0:
    return "Content-Type: image/jpeg";
  case 1:
    return "Content-Type: video/mp4";
  case 2:
    return "Content-Type: application/zip";
  case 3:
    return "Content-Type: application/msword";
  case 4:
    return "Content-Type: application/pdf";
  case 5:
    return "Content-Type: text/plain";
  case 6:
    return "Content-Type: application/vnd.ms-powerpoint";
  case 7:
    return "Content-Type: application/xml";
  case 8:
    return "Content-Type: application/rtf";
  case 9:
    return "Content-Type: application/vnd.oasis.opendocument.text";
  case 10:
    return "Content-Type:application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
  case 11:
  case 12:
    return "Content-Type: audio/mp3";
  // An unknown code is sent as plain text, like code 5.
  default:
    return "Content-Type: text/plain";
  }
}

QByteArray FileAttachmentWrapper::partContentTypeLine() const {
  if (iContentType != 0)
    return contentTypeLine(iContentType);
  // An image is labelled with what it is, not always as a JPEG.
  QMimeDatabase db;
  // With neither bytes nor an existing file there is no content to look at, so the last case goes
  // by the extension alone.
  QMimeType type;
  if (hasFileData && !iFileData.isEmpty())
    type = db.mimeTypeForFileNameAndData(iFileName, iFileData);
  else if (!iFileStoragePath.isEmpty() && QFileInfo::exists(iFileStoragePath))
    type = db.mimeTypeForFile(iFileStoragePath);
  else
    type = db.mimeTypeForFile(iFileName, QMimeDatabase::MatchExtension);
  // Unrecognised content still gets a valid general type, so validity alone is not enough; the
  // image/ prefix keeps such types out of the header.
  if (type.isValid() && type.name().startsWith(QLatin1String("image/")))
    return "Content-Type: " + type.name().toLatin1();
  return contentTypeLine(0);
}
