#pragma once

#include "appcore/UploadWindow.h"
#include "output/UploadRoad.h"
#include "platform/NotificationCenter.h"
#include "sharing/SilentRelogin.h"

#include <QByteArray>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

class AttachUploader;
class FileAttachmentWrapper;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

// The small floating window that uploads the one capture, GIF or movie an
// output window hands over: progress, "Generating URL...", the page link on
// the clipboard, the tags sent once the file is stored, a thumbnail uploaded
// after a movie, then the result; it closes 10 s after a success (the
// editor goes) or 5 s after an upload that gave no link (the editor comes
// back). In e-mail mode it opens a mail with the link instead.
//
// An upload the service refuses for an expired session is sent again once,
// after one silent sign-in. The capture counts as saved only when the file
// is stored (onFinished(true)).
class UploadWindowController : public QWidget, public UploadWindow {
  Q_OBJECT
  Q_INTERFACES(UploadWindow)
public:
  enum class Phase { Idle, Uploading, Thumbnail, Relogin, Uploaded, Failed, Closed };

  explicit UploadWindowController(QWidget *parent = nullptr);
  ~UploadWindowController() override;

  // The upload, whole and before start(): the file, its bytes when the
  // caller holds them, the stored name (empty: the path's last component),
  // tags, send-link, and the callback told once whether the file was stored
  // (not when start() never ran).
  void setRequest(const QString &path, UploadRequestInfo request);

  QString path() const { return path_; }
  QString tags() const { return request_.request.tags; }
  bool isSendLink() const { return request_.request.sendLink; }

  // Builds the upload item and starts the upload (once).
  void start();

  // Stops the upload under way (the transfer, the thumbnail, a silent
  // sign-in); the requester hears that the file was not stored.
  void cancelUploadItem() override;

  // Buttons.
  void cancelUploadingClicked();
  void hideWindowClicked();
  void viewOnlineClicked();
  void uploadsClicked();
  void openCopyOptions();

  // What the window shows and holds.
  Phase phase() const { return phase_; }
  QString statusText() const;
  QString progressText() const;
  QString uploadedText() const;
  int progressValue() const;
  QString publicUrl() const { return publicUrl_; }
  QVariantMap uploadDictionary() const { return uploadDictionary_; }
  bool viewOnlineVisible() const;

  // Delays of the closing steps (tests shorten them).
  static inline int successCloseMs = 10000;
  static inline int failureCloseMs = 5000;

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void SetData(FileAttachmentWrapper *item);
  void observe(FileAttachmentWrapper *item);
  void stopObserving();
  void PercentageUploaded(const platform::Notification &n);
  void GotUploadResponse(const platform::Notification &n);
  void GotUploadResponseFail(const platform::Notification &n);
  void videoThumbnailUploaded();
  void uploadedFile(const QVariantMap &d);
  void startThumbnail();
  void showResult(const QString &text);
  void changeToUploadedView();
  void uploadFailed();
  void sessionRefused();
  void reloginFinished(bool success, const QString &message);
  void sendMail();
  // Cancels the transfer, brings the editor back and closes (with a message).
  void cancelWith(const QString &message);
  void finish(bool uploaded);
  void closeUploader();
  void dropUploader();
  bool isUploading() const;

  QString path_;
  UploadRequestInfo request_;
  std::unique_ptr<FileAttachmentWrapper> item_;
  std::unique_ptr<FileAttachmentWrapper> thumbnail_;
  QPointer<AttachUploader> uploader_;
  QList<platform::NotificationCenter::Token> observers_;
  SilentRelogin relogin_;
  bool reloginTried_ = false;
  QVariantMap uploadDictionary_;
  QString publicUrl_;
  Phase phase_ = Phase::Idle;
  bool finished_ = false;
  bool closing_ = false;
  QTimer *closeTimer_ = nullptr;

  QStackedWidget *panes_ = nullptr;
  QWidget *uploadingView_ = nullptr;
  QWidget *uploadedView_ = nullptr;
  QProgressBar *uploadProgress_ = nullptr;
  QLabel *statusLabel_ = nullptr;
  QLabel *progressLabel_ = nullptr;
  QLabel *uploadedLabel_ = nullptr;
  QPushButton *viewOnlineButton_ = nullptr;
  QPushButton *copyButton_ = nullptr;
  QPushButton *uploadsButton_ = nullptr;
  QPushButton *cancelButton_ = nullptr;
  QPushButton *hideButton_ = nullptr;
};
