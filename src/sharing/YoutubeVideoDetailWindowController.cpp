/*
 * Loads one listed video's details into a form and writes the user's edits back to the site.
 * setFileObj() starts the load through the client, and fetchedYoutubeFileDetail() fills the form
 * and keeps the fetched object. saveChangesAction() puts the form's values into that same object
 * and sends it, so a save needs a finished load. Both requests put a wait indicator over the form,
 * and each result handler takes it down before it shows an error or informs the delegate.
 */
#include "sharing/YoutubeVideoDetailWindowController.h"

#include "sharing/videosite/VideoSiteLook.h"
#include "sharing/videosite/VideoSiteThumbnail.h"
#include "ui/CustomActivityIndicator.h"
#include "ui/WaitIndicatorView.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

YoutubeVideoDetailWindowController::YoutubeVideoDetailWindowController(QWidget *parent,
                                                                       YoutubeManager *client)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), client_(client) {
  setObjectName("YoutubeVideoDetailWindowController");
  setWindowTitle(QStringLiteral("Change Basic Info"));
  setFixedSize(560, 400);

  vwTitleBar = VideoSiteLook::makeTitleBar(this, QStringLiteral("Change Basic Info"),
                                           &lblWindowTitle, &btnCloseWindow);
  backgroundView = new QWidget(this);
  backgroundView->setObjectName("backgroundView");
  imgVideoThumbnail = new VideoSiteThumbnail(backgroundView);
  imgVideoThumbnail->setObjectName("imgVideoThumbnail");
  txtVideoTitle = new QLineEdit(backgroundView);
  txtVideoTitle->setObjectName("txtVideoTitle");
  // QLineEdit applies the limit to text set by the program as well as to typing, so a longer
  // loaded title is cut to 100 characters.
  txtVideoTitle->setMaxLength(100);
  txtVideoDescription = new QPlainTextEdit(backgroundView);
  txtVideoDescription->setObjectName("txtVideoDescription");
  txtVideoTags = new QLineEdit(backgroundView);
  txtVideoTags->setObjectName("txtVideoTags");
  txtVideoTags->setPlaceholderText(QStringLiteral("tag1,tag2"));
  uploadPrivacyPopup = new QComboBox(backgroundView);
  uploadPrivacyPopup->setObjectName("uploadPrivacyPopup");
  uploadPrivacyPopup->addItems({"Public", "Private", "Unlisted"});
  lblStatus = new QLabel(backgroundView);
  lblStatus->setObjectName("lblStatus");
  lblStatus->setTextFormat(Qt::PlainText);
  lblStatus->setWordWrap(true);
  lblStatus->setStyleSheet("color: #b3261e;");
  lblStatus->hide();
  btnCancel = new QPushButton(QStringLiteral("Cancel"), backgroundView);
  btnCancel->setObjectName("btnCancel");
  btnSaveChanges = new QPushButton(QStringLiteral("Save Changes"), backgroundView);
  btnSaveChanges->setObjectName("btnSaveChanges");
  btnSaveChanges->setDefault(true);
  // Stays disabled until a video's details have arrived; setFileObj() disables it again for each
  // new record.
  btnSaveChanges->setEnabled(false);

  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("Title"), txtVideoTitle);
  form->addRow(QStringLiteral("Description"), txtVideoDescription);
  form->addRow(QStringLiteral("Tags"), txtVideoTags);
  form->addRow(QStringLiteral("Privacy"), uploadPrivacyPopup);
  auto *fields = new QHBoxLayout;
  fields->addWidget(imgVideoThumbnail, 0, Qt::AlignTop);
  fields->addSpacing(12);
  fields->addLayout(form, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(lblStatus, 1);
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnSaveChanges);
  auto *body = new QVBoxLayout(backgroundView);
  body->setContentsMargins(16, 16, 16, 14);
  body->addLayout(fields, 1);
  body->addLayout(buttons);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(vwTitleBar);
  layout->addWidget(backgroundView, 1);

  // A child of the window itself and in no layout, so it can cover the form; showProgressHud()
  // sizes it.
  progressHUD_ = new WaitIndicatorView(this);
  progressHUD_->setObjectName("progressHUD");
  progressHUD_->hide();

  connect(btnSaveChanges, &QPushButton::clicked, this, [this] { saveChangesAction(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { closeThisWindow(); });
  connect(btnCloseWindow, &QPushButton::clicked, this, [this] { closeThisWindow(); });
  setTheme();
}

// Clears the client's delegate only while it is still this window, so that a window which took
// over later keeps its reports. Without this the client would go on holding a pointer to a
// destroyed object.
YoutubeVideoDetailWindowController::~YoutubeVideoDetailWindowController() {
  if (client()->delegate() == this)
    client()->setDelegate(nullptr);
}

YoutubeManager *YoutubeVideoDetailWindowController::client() const {
  return client_ ? client_ : YoutubeManager::sharedInstance();
}

void YoutubeVideoDetailWindowController::setTheme() {
  VideoSiteLook::paintBackground(backgroundView, Qt::white);
  lblWindowTitle->setText(QStringLiteral("Change Basic Info"));
  txtVideoDescription->document()->setDocumentMargin(5);
  VideoSiteLook::setButtonTitleFor_toString_withColor(btnCancel, btnCancel->text(), Qt::black);
  VideoSiteLook::setButtonTitleFor_toString_withColor(btnSaveChanges, btnSaveChanges->text(),
                                                      Qt::black);
}

// The indicator takes the geometry of the body, which has the same parent, so the coordinates
// match. The title bar stays uncovered and its close button can still be used during a request.
void YoutubeVideoDetailWindowController::showProgressHud() {
  busy_ = true;
  progressHUD_->setGeometry(backgroundView->geometry());
  progressHUD_->raise();
  progressHUD_->ShowIndicatorWithText(false);
  progressHUD_->CreateAndStartActivityIndicator();
}

void YoutubeVideoDetailWindowController::hideProgressHud() {
  busy_ = false;
  progressHUD_->StopActivityIndicator();
  progressHUD_->HideIndicator();
}

bool YoutubeVideoDetailWindowController::isBusy() const {
  return busy_;
}

// An empty text hides the label, which is how callers clear the last error before a new request.
void YoutubeVideoDetailWindowController::showError(const QString &error) {
  lblStatus->setText(error);
  lblStatus->setVisible(!error.isEmpty());
}

// Resets the window before asking for the new video. The fields keep their old text until the
// answer comes, which is why the held object is emptied and saving is disabled first.
void YoutubeVideoDetailWindowController::setFileObj(const FilesPtr &record) {
  fileObj_ = record;
  // Nothing of the last video can be saved over this one.
  youtubeVideoObject_ = YoutubeVideo();
  btnSaveChanges->setEnabled(false);
  showError({});
  showProgressHud();
  client()->setDelegate(this);
  // A null record goes through the same failure handler as a failed fetch, so the indicator is
  // taken down and the reason is shown.
  if (record)
    client()->getYoutubeVideoDetails(*record);
  else
    fetchYoutubeFileDetailFailed(QStringLiteral("No video was chosen."));
}

// Tags are joined with commas for editing, "a" and "b" becoming "a,b", and saveChangesAction()
// splits them again.
void YoutubeVideoDetailWindowController::fetchedYoutubeFileDetail(const YoutubeVideo &video) {
  hideProgressHud();
  youtubeVideoObject_ = video;
  txtVideoTitle->setText(video.title());
  txtVideoDescription->setPlainText(video.videoDescription());
  txtVideoTags->setText(video.tags().join(QLatin1Char(',')));
  const QString status = video.privacyStatus();
  if (!status.isEmpty()) {
    // findText() matches case by default, so the first letter is raised to fit the items:
    // "unlisted" becomes "Unlisted" and gives index 2. A status that is not among the items gives
    // -1 and leaves the selection alone.
    const int index = uploadPrivacyPopup->findText(status.left(1).toUpper() + status.mid(1));
    if (index >= 0)
      uploadPrivacyPopup->setCurrentIndex(index);
  }
  imgVideoThumbnail->setImageURL(video.defaultThumbnailUrl());
  btnSaveChanges->setEnabled(true);
}

// Save stays disabled here, because setFileObj() turned it off and only a successful fetch turns
// it on.
void YoutubeVideoDetailWindowController::fetchYoutubeFileDetailFailed(const QString &error) {
  hideProgressHud();
  showError(QStringLiteral("The video's details could not be loaded: %1").arg(error));
}

// Can end a load or a save, since either may need a sign-in first, so the message names neither.
void YoutubeVideoDetailWindowController::youtubeSignInFailed(const QString &error) {
  hideProgressHud();
  showError(error);
}

// Overwrites title, description, tags and privacy on the fetched object and sends the whole of it,
// so whatever else it carries goes back as it was fetched. The delegate is set again because
// another window may have taken the client since the load.
void YoutubeVideoDetailWindowController::saveChangesAction() {
  if (youtubeVideoObject_.isNull())
    return; // nothing to save before the details have arrived
  youtubeVideoObject_.setTitle(txtVideoTitle->text());
  youtubeVideoObject_.setVideoDescription(txtVideoDescription->toPlainText());
  youtubeVideoObject_.setTags(VideoSiteText::splitTags(txtVideoTags->text()));
  youtubeVideoObject_.setPrivacyStatus(uploadPrivacyPopup->currentText().toLower());
  showError({});
  showProgressHud();
  client()->setDelegate(this);
  client()->updateVideoWithVideoObject(youtubeVideoObject_);
}

// Leaves this window open and passes the title on; what happens next is up to the delegate, which
// may be absent.
void YoutubeVideoDetailWindowController::youtubeUpdateVideoDetailsSuccess(const QString &title) {
  hideProgressHud();
  if (delegate_)
    delegate_->youtubeUpdateVideoDetailsCompletedWithStatus(title);
}

// The form keeps the user's edits and Save stays enabled, so the same changes can be sent again.
void YoutubeVideoDetailWindowController::youtubeUpdateVideoDetailsFailed(const QString &error) {
  hideProgressHud();
  showError(QStringLiteral("The changes could not be saved: %1").arg(error));
}

// Does not cancel a running request. This object remains the client's delegate, so a late result
// still reaches the hidden window.
void YoutubeVideoDetailWindowController::closeThisWindow() {
  hide();
  close();
}
