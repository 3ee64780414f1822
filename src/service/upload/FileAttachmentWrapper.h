#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

// One file on its way to the hosted service. Per-upload notifications carry
// the item as their object, so two items can be told apart even when their
// time stamps collide.
class FileAttachmentWrapper : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  QByteArray iFileData; // empty: the file at iFileStoragePath is sent
  bool hasFileData = false;
  QString iFileName;
  qint32 iContentType = 0;
  bool iIsNonGalleryFile = false;
  bool iIsDefaultFileName = false;
  QImage iImage;
  double iFileSize = 0;
  qint64 iConversationID = -1;
  qint64 iTimeStamp = -1;
  QString iFileStoragePath;
  qint32 iAttachmentPostingStatus = -1; // -1 not started, 0 uploading, 2 uploaded, 3 failed
  qint64 iAttachmentID = -1;
  bool isVideoThumbUpload = false;
  double iLargeImageSize = 0, iMediumImageSize = 0, iSmallImageSize = 0;

  void setIFileData(const QByteArray &data) {
    iFileData = data;
    hasFileData = true;
  }

  // The part header line of a content-type code ("Content-Type: ...").
  static QByteArray contentTypeLine(qint32 code);
  // The line actually sent: images carry their real type.
  QByteArray partContentTypeLine() const;
};
