#pragma once

#include "service/upload/AttachUploader.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include "platform/NotificationCenter.h"

#include <optional>

class FileAttachmentWrapper;

// Starts one uploader per item and keeps them until their result.
class AttachmentUploadManager : public QObject {
  Q_OBJECT
public:
  static AttachmentUploadManager *SharedInstance();

  // Starts the upload of item; answers its uploader, or nullptr when no
  // request could be built (a failure notification follows).
  AttachUploader *UploadItem_TimeStamp(FileAttachmentWrapper *item, qint64 timeStamp);
  // The oldest upload is cancelled (no notification) and removed.
  void cancelUploadItem();
  // The upload of that item (or uploader) is cancelled and removed.
  void cancelUploadItem(FileAttachmentWrapper *item);
  void cancelUploader(AttachUploader *uploader);
  // The newest upload leaves the list without being cancelled.
  void removeLastRequest();
  void removeRequest(AttachUploader *uploader);
  void restartUploadRequest();

  // The request of an item, complete (a file's bytes are read to choose the
  // boundary); nullopt when the saved domain is not usable.
  static std::optional<UploadRequest> getUrlRequestForData(FileAttachmentWrapper *item);
  // The name sent for an item (with the time when it asks for a default name).
  static QString sentFileName(const FileAttachmentWrapper *item, const QDateTime &nowUtc);

  const QList<AttachUploader *> &iUploadItems() const { return items_; }

private:
  AttachmentUploadManager();
  // The request with a file's boundary left to check (boundaryChecked false).
  static std::optional<UploadRequest> buildRequest(FileAttachmentWrapper *item);
  void UploadResponse(const platform::Notification &n);

  QList<AttachUploader *> items_;
};
