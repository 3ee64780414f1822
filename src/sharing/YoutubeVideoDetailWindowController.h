#pragma once

#include "sharing/Files.h"
#include "sharing/YoutubeManager.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class WaitIndicatorView;
class VideoSiteThumbnail;

// The gallery's side of the detail window.
class YoutubeVideoDetailWindowControllerDelegate {
public:
  virtual ~YoutubeVideoDetailWindowControllerDelegate() = default;
  virtual void youtubeUpdateVideoDetailsCompletedWithStatus(const QString &title) = 0;
};

// Edits the title, description, tags and privacy of one video on the
// user's video-site account, with its thumbnail beside them. The gallery
// makes it once, hands it a record with setFileObj and closes it when the
// save has succeeded. Save stays disabled until the video's details have
// arrived; failures are shown in the window.
class YoutubeVideoDetailWindowController : public QWidget, public YoutubeManagerDelegate {
  Q_OBJECT
public:
  explicit YoutubeVideoDetailWindowController(QWidget *parent = nullptr,
                                              YoutubeManager *client = nullptr);
  ~YoutubeVideoDetailWindowController() override;

  void setFileObj(const FilesPtr &record);
  FilesPtr fileObj() const { return fileObj_; }
  void setDelegate(YoutubeVideoDetailWindowControllerDelegate *delegate) { delegate_ = delegate; }

  void saveChangesAction();
  void closeThisWindow();
  void showProgressHud();
  void hideProgressHud();
  bool isBusy() const;

  // YoutubeManagerDelegate
  void fetchedYoutubeFileDetail(const YoutubeVideo &video) override;
  void fetchYoutubeFileDetailFailed(const QString &error) override;
  void youtubeUpdateVideoDetailsSuccess(const QString &title) override;
  void youtubeUpdateVideoDetailsFailed(const QString &error) override;
  void youtubeSignInFailed(const QString &error) override;

  const YoutubeVideo &youtubeVideoObject() const { return youtubeVideoObject_; }

  QWidget *vwTitleBar = nullptr, *backgroundView = nullptr;
  QPushButton *btnCloseWindow = nullptr, *btnCancel = nullptr, *btnSaveChanges = nullptr;
  QLabel *lblWindowTitle = nullptr, *lblStatus = nullptr;
  QComboBox *uploadPrivacyPopup = nullptr;
  VideoSiteThumbnail *imgVideoThumbnail = nullptr;
  QLineEdit *txtVideoTitle = nullptr, *txtVideoTags = nullptr;
  QPlainTextEdit *txtVideoDescription = nullptr;

private:
  void setTheme();
  void showError(const QString &error);
  YoutubeManager *client() const;

  YoutubeVideo youtubeVideoObject_;
  FilesPtr fileObj_;
  YoutubeVideoDetailWindowControllerDelegate *delegate_ = nullptr;
  WaitIndicatorView *progressHUD_ = nullptr;
  bool busy_ = false;
  YoutubeManager *client_;
};
