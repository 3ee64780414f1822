#pragma once

#include "platform/NotificationCenter.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AttachUploader;
class FileAttachmentWrapper;
class QLabel;
class QPushButton;
class WaitIndicatorView;

// One attached file of the compose window: its picture, name and size, and
// its upload, started as soon as the row shows the item, with the percent
// sent, then "Attached" or the failed mark with a retry button (a refused
// upload, a broken connection and an unreadable answer alike).
class ComposeAttachmentCell : public QWidget {
  Q_OBJECT
public:
  static constexpr int kRowHeight = 40;

  explicit ComposeAttachmentCell(QWidget *parent = nullptr);
  ~ComposeAttachmentCell() override;

  // Shows the item; an item not yet started is handed to the upload manager.
  void SetData(FileAttachmentWrapper *item);
  void retryUploadAttachment();
  FileAttachmentWrapper *item() const { return iFileAttachmentWrapper; }

  // "1024.00KB" for 1,048,576 bytes, "1.00MB" for 1,049,600.
  static QString sizeText(double bytes);

  QLabel *iFileImage = nullptr;
  QLabel *iFileName = nullptr;
  QLabel *iFileSize = nullptr;
  QPushButton *iFileStatus = nullptr;
  QPushButton *iRetryUpload = nullptr; // made on the first failure
  WaitIndicatorView *iWaitIndicatorView = nullptr;

Q_SIGNALS:
  // The upload ended with the server's attachment id.
  void uploaded(qint64 attachmentId);
  // The row's state changed (started, failed, done).
  void stateChanged();

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void GotUploadResponse(const platform::Notification &n);
  void PercentageUploaded(const platform::Notification &n);
  void failed(const QString &reason);
  void stopObserving();
  void placeRetry();

  QPointer<FileAttachmentWrapper> iFileAttachmentWrapper;
  QPointer<AttachUploader> uploader_;
  QList<platform::NotificationCenter::Token> observers_;
};
