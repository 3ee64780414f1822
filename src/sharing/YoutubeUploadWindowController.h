#pragma once

#include "appcore/VideoSiteHandoff.h"
#include "sharing/YoutubeManager.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// Uploads one movie exported by the editor to the signed-in video-site
// account. Two windows: the privacy dialog (this controller's own window),
// where the user picks who may watch and starts the upload, and the
// uploader window with the file's name, size and progress, then
// "Uploaded" with a copy-link button, or "Failed" with the reason.
class YoutubeUploadWindowController : public QObject,
                                      public VideoSiteUploadWindow,
                                      public YoutubeManagerDelegate {
  Q_OBJECT
public:
  // client: the video-site client (the shared one when null).
  explicit YoutubeUploadWindowController(QWidget *parent = nullptr,
                                         YoutubeManager *client = nullptr);
  ~YoutubeUploadWindowController() override;

  // VideoSiteUploadWindow
  QWidget *window() override { return dialog_; }
  void setFileName(const QString &title) override { fileName = title; }
  void setFileUploadUrl(const QUrl &file) override { fileUploadUrl = file; }
  void setDelegate(YoutubeUploadWindowControllerDelegate *delegate) override {
    delegate_ = delegate;
  }

  // Actions of the controls.
  void startUploadAction();
  void cancelUploadAction();
  void closeThisWindow();
  void btnCopyLinkAction();
  void openYTUploaderWindow();
  void closeYTUploaderWindow();

  // YoutubeManagerDelegate
  void youtubeUpLoadProgress_totalData(quint64 sent, quint64 total) override;
  void youtubeUploadSuccess(const QString &watchPage) override;
  void youtubeUploadFailed(const QString &error) override;

  // The stored choices, written when an upload starts.
  static QString getYoutubePrivacyFromLocalStore(); // null when never stored
  static bool getDontAskYoutubeUploadCheck();
  // The file's size as the uploader window shows it: whole kibibytes below
  // 1,049,600 bytes ("1024.00 KB"), else mebibytes ("4.77 MB").
  static QString sizeText(quint64 totalBytes);

  QString fileName;
  QUrl fileUploadUrl;
  QString lastUploadLink;

  // The windows' parts, for the owner and for tests.
  QDialog *dialog() const { return dialog_; }
  QWidget *windowUploader() const { return windowUploader_; }
  QLabel *lblWindowTitle = nullptr, *lblHeaderMsg = nullptr, *youtubeIcon = nullptr;
  QPushButton *btnCloseWindow = nullptr, *btnCancel = nullptr, *btnStartUpload = nullptr;
  QWidget *vwTitleBar = nullptr, *backgroundView = nullptr;
  QComboBox *uploadPrivacyPopup = nullptr;
  QCheckBox *checkDontAskAgain = nullptr;
  QWidget *uploaderBackground = nullptr, *vwBeforeUpload = nullptr, *vwAfterUpload = nullptr,
          *vwLinkCopiedPopup = nullptr;
  QLabel *imgFileType = nullptr, *lblUploadFileName = nullptr, *lblUploadFileSize = nullptr,
         *imgTickIcon = nullptr, *lblUploadStatus = nullptr, *lblUploadError = nullptr;
  QProgressBar *uploadProgressIndicator = nullptr;
  QPushButton *btnCancelUpload = nullptr, *btnCopyLinkIcon = nullptr, *btnCopyLink = nullptr;

private:
  void buildDialog();
  void buildUploader();
  void setTheme();
  void hideLinkCopiedPopup();
  YoutubeManager *client() const;

  QPointer<QDialog> dialog_;
  QPointer<QWidget> windowUploader_;
  YoutubeManager *client_;
  YoutubeUploadWindowControllerDelegate *delegate_ = nullptr;
};

// The hand-off the editor finds through VideoSiteHandoff::installed().
class YoutubeUploadHandoff : public VideoSiteHandoff {
public:
  bool isYoutubeSignedIn() override;
  std::unique_ptr<VideoSiteUploadWindow> makeUploadWindow(QWidget *parent) override;
};
