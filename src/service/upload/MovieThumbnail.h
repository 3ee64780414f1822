#pragma once

#include <QImage>
#include <QString>

class FileAttachmentWrapper;
class QObject;

// The preview picture of an uploaded movie, made from one of its frames and
// written as a real PNG into the private temporary folder.
namespace MovieThumbnail {

struct Result {
  QString path;   // the PNG file (mode 0600); empty on failure
  QByteArray png; // its bytes
  QImage image;
  QString error; // why nothing was made
};

// The frame shown at `seconds` (0: the first frame) as a PNG file.
Result writePng(const QString &moviePath, double seconds = 0);

// The thumbnail upload item of a movie uploaded with server id attachmentId:
// the PNG's bytes and path, named "<id>.png", content-type code 0, marked as
// a thumbnail. Answers nullptr (and the reason in *error) when no frame
// could be taken. The item belongs to parent.
FileAttachmentWrapper *createThumbnailItem(const QString &moviePath, const QString &attachmentId,
                                           double seconds = 0, QObject *parent = nullptr,
                                           QString *error = nullptr);

} // namespace MovieThumbnail
