/*
 * Uploads one file and shows its progress and result in a small window with two panes.
 * setRequest() and then start() wrap the file in an item, SetData() observes that item and hands
 * it to the upload manager, and the manager's notifications drive the rest. A stored file leads to
 * uploadedFile(), which ends in the result pane or a mail, for movies after a second upload of a
 * preview picture. A refused session goes once through a silent sign-in and back to SetData().
 * phase_ is the shared state that lets late callbacks see they no longer apply, and finish()
 * reports the outcome to the requester only once.
 */
#include "sharing/upload/UploadWindowController.h"

#include "appcore/AppDelegate.h"
#include "output/mail/MailComposer.h"
#include "platform/Dispatch.h"
#include "platform/Pasteboard.h"
#include "platform/Presenters.h"
#include "platform/media/MediaEngine.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceNames.h"
#include "service/upload/AttachUploader.h"
#include "service/upload/AttachmentUploadManager.h"
#include "service/upload/FileAttachmentWrapper.h"
#include "service/upload/MovieThumbnail.h"
#include "service/upload/UploadAnswer.h"
#include "sharing/SharingNames.h"
#include "sharing/SharingTexts.h"
#include "sharing/attach/FileAttacher.h"
#include "sharing/link/LinkRules.h"
#include "ui/ErrorAlert.h"
#include "ui/FixedGround.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

AttachmentUploadManager *manager() {
  return AttachmentUploadManager::SharedInstance();
}

AppDelegate *app() {
  return AppDelegate::getAppDelegate();
}

void errorAlert(const QString &message) {
  // An empty message shows no alert, so cancelWith() can be given whatever text its caller has.
  if (message.isEmpty())
    return;
  ui::showErrorAlert(message);
}

QPushButton *flatButton(const QString &text, QWidget *parent, bool accent = false) {
  auto *b = new QPushButton(text, parent);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(accent ? QStringLiteral("QPushButton { background: rgb(232,78,19); color: "
                                           "white; border-radius: 4px; padding: 4px 10px; }")
                          : QStringLiteral("QPushButton { color: rgb(232,78,19); border: none; "
                                           "padding: 4px 6px; }"));
  return b;
}

} // namespace

UploadWindowController::UploadWindowController(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("UploadWindowController"));
  setWindowTitle(tr("Uploading to Korvel"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#UploadWindowController { background: white; }"));
  ui::holdGround(this, Qt::white);
  setFixedSize(300, 150);

  panes_ = new QStackedWidget(this);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panes_);

  uploadingView_ = new QWidget(panes_);
  auto *up = new QVBoxLayout(uploadingView_);
  up->setContentsMargins(16, 14, 16, 10);
  statusLabel_ = new QLabel(tr("Uploading..."), uploadingView_);
  statusLabel_->setObjectName(QStringLiteral("statusLabel"));
  statusLabel_->setStyleSheet(QStringLiteral("font-weight: bold;"));
  uploadProgress_ = new QProgressBar(uploadingView_);
  uploadProgress_->setRange(0, 100);
  uploadProgress_->setValue(0);
  uploadProgress_->setTextVisible(false);
  uploadProgress_->setFixedHeight(8);
  uploadProgress_->setStyleSheet(QStringLiteral(
      "QProgressBar { border: none; background: rgb(230,230,230); border-radius: "
      "4px; } QProgressBar::chunk { background: rgb(232,78,19); border-radius: 4px; }"));
  progressLabel_ = new QLabel(uploadingView_);
  progressLabel_->setObjectName(QStringLiteral("progressLabel"));
  progressLabel_->setStyleSheet(QStringLiteral("color: rgb(120,120,120);"));
  auto *upButtons = new QHBoxLayout;
  hideButton_ = flatButton(tr("Hide"), uploadingView_);
  cancelButton_ = flatButton(tr("Cancel"), uploadingView_);
  upButtons->addWidget(hideButton_);
  upButtons->addStretch();
  upButtons->addWidget(cancelButton_);
  up->addWidget(statusLabel_);
  up->addWidget(uploadProgress_);
  up->addWidget(progressLabel_);
  up->addStretch();
  up->addLayout(upButtons);
  panes_->addWidget(uploadingView_);

  uploadedView_ = new QWidget(panes_);
  auto *done = new QVBoxLayout(uploadedView_);
  done->setContentsMargins(16, 14, 16, 10);
  uploadedLabel_ = new QLabel(uploadedView_);
  uploadedLabel_->setObjectName(QStringLiteral("uploadedLabel"));
  uploadedLabel_->setWordWrap(true);
  auto *doneButtons = new QHBoxLayout;
  viewOnlineButton_ = flatButton(tr("View online"), uploadedView_, true);
  copyButton_ = flatButton(tr("Link / Embed"), uploadedView_);
  uploadsButton_ = flatButton(tr("Uploads"), uploadedView_);
  doneButtons->addWidget(viewOnlineButton_);
  doneButtons->addStretch();
  doneButtons->addWidget(copyButton_);
  doneButtons->addWidget(uploadsButton_);
  done->addWidget(uploadedLabel_);
  done->addStretch();
  done->addLayout(doneButtons);
  panes_->addWidget(uploadedView_);

  connect(hideButton_, &QPushButton::clicked, this, &UploadWindowController::hideWindowClicked);
  connect(cancelButton_, &QPushButton::clicked, this,
          &UploadWindowController::cancelUploadingClicked);
  connect(viewOnlineButton_, &QPushButton::clicked, this,
          &UploadWindowController::viewOnlineClicked);
  connect(copyButton_, &QPushButton::clicked, this, &UploadWindowController::openCopyOptions);
  connect(uploadsButton_, &QPushButton::clicked, this, &UploadWindowController::uploadsClicked);

  // The timer gets its target only in changeToUploadedView(), because success and failure close
  // the window by different slots.
  closeTimer_ = new QTimer(this);
  closeTimer_->setSingleShot(true);
  connect(&relogin_, &SilentRelogin::finished, this, &UploadWindowController::reloginFinished);
}

UploadWindowController::~UploadWindowController() {
  // Observers go first, so that nothing posted while the uploader is dropped can call into an
  // object being destroyed.
  stopObserving();
  dropUploader();
  // A window destroyed in the middle of an upload still owes its requester an answer. An idle one
  // never began, and a finished one has already answered, so both stay silent.
  if (!finished_ && phase_ != Phase::Idle && request_.finished) {
    finished_ = true;
    request_.finished(false);
  }
}

// ---------------------------------------------------------------- upload

void UploadWindowController::setRequest(const QString &path, UploadRequestInfo request) {
  if (phase_ != Phase::Idle)
    return; // an upload under way keeps its own
  path_ = path;
  request_ = std::move(request);
}

void UploadWindowController::start() {
  // No later step sets the phase back to Idle, so a window runs one request and a second call does
  // nothing.
  if (phase_ != Phase::Idle)
    return;
  phase_ = Phase::Uploading;
  uploadProgress_->setValue(0);
  // The outcome holds either an item or the reason the file was skipped. The reason is turned into
  // the user's message through AttachSkips, here and for a refused name below.
  AttachOutcome outcome = FileAttacher::fromBytes(path_, request_.data);
  if (!outcome) {
    AttachSkips skips;
    skips.add(*outcome.skip);
    cancelWith(skips.message());
    return;
  }
  item_ = std::move(outcome.item);
  // A requested name has to pass the name check before it replaces the file's own. An empty one
  // keeps the name the item came with.
  if (const QString &name = request_.request.name; !name.isEmpty()) {
    if (auto refused = FileAttacher::checkName(name)) {
      AttachSkips skips;
      skips.add(*refused);
      cancelWith(skips.message());
      return;
    }
    item_->iFileName = name;
  }
  item_->iTimeStamp = -1;
  // Only a raw pointer is passed on. item_ keeps the ownership and has to outlive the upload, as
  // the observers and a retry use the same object.
  SetData(item_.get());
}

void UploadWindowController::SetData(FileAttachmentWrapper *item) {
  // Observing comes before the upload is started, so that not even an immediate notification is
  // missed.
  observe(item);
  // In this class a posting status of -1 means waiting to be sent, 0 under way, 2 stored and 3
  // failed. Only a waiting item is sent, and the change to 0 keeps a second call from sending it
  // twice.
  if (item->iAttachmentPostingStatus == -1) {
    item->iAttachmentPostingStatus = 0;
    uploader_ = manager()->UploadItem_TimeStamp(item, item->iTimeStamp);
  }
  item->iIsDefaultFileName = false;
}

void UploadWindowController::observe(FileAttachmentWrapper *item) {
  // The window follows one item at a time. Without this, a retry of the same item would be
  // observed twice and each answer handled twice.
  stopObserving();
  auto &center = platform::NotificationCenter::defaultCenter();
  // The stamp is part of the notification names, and SetData() gives the same stamp to the
  // manager. It must not change between the two calls.
  const qint64 stamp = item->iTimeStamp;
  // A preview picture has no progress observer, so the bar stays where the movie left it. Success
  // and failure both lead to the same handler.
  if (item->isVideoThumbUpload) {
    observers_ << center.addObserver(
        ServiceNames::kThumbnailUploaded, item,
        [this](const platform::Notification &) { videoThumbnailUploaded(); }, this);
    // A thumbnail that could not be sent does not undo the movie's upload.
    observers_ << center.addObserver(
        SharingNames::uploadFailed(stamp), item,
        [this](const platform::Notification &) { videoThumbnailUploaded(); }, this);
    return;
  }
  observers_ << center.addObserver(
      SharingNames::uploadProgress(stamp), item,
      [this](const platform::Notification &n) { PercentageUploaded(n); }, this);
  observers_ << center.addObserver(
      SharingNames::uploadResult(stamp), item,
      [this](const platform::Notification &n) { GotUploadResponse(n); }, this);
  observers_ << center.addObserver(
      SharingNames::uploadFailed(stamp), item,
      [this](const platform::Notification &n) { GotUploadResponseFail(n); }, this);
}

void UploadWindowController::stopObserving() {
  auto &center = platform::NotificationCenter::defaultCenter();
  for (auto token : std::as_const(observers_))
    center.removeObserver(token);
  // Emptying the list makes a repeated call harmless, which matters because several ending paths
  // call this more than once.
  observers_.clear();
}

void UploadWindowController::dropUploader() {
  // A running request has to be cancelled, while one that has ended only needs to be taken off the
  // manager's list. With no uploader there is nothing to do, so this can be called on any ending
  // path.
  if (AttachUploader *u = uploader_.data()) {
    if (u->isRunning())
      manager()->cancelUploader(u);
    else
      manager()->removeRequest(u);
  }
  uploader_.clear();
}

void UploadWindowController::PercentageUploaded(const platform::Notification &n) {
  if (!n.userInfo.contains(QStringLiteral("UPLOADNG_PERCENT")) || !item_)
    return;
  const float p = n.userInfo.value(QStringLiteral("UPLOADNG_PERCENT")).toFloat();
  item_->iAttachmentPostingStatus = 0;
  // Sending fills only nine tenths of the bar: 50 percent shows as 45 and 100 percent as 90. The
  // remainder is filled by uploadedFile(), once the server has confirmed the file.
  uploadProgress_->setValue(int(0.9f * p));
  if (p < 100.0f) {
    statusLabel_->setText(tr("Uploading..."));
    // The counts come in kilobytes and are divided by 1024: 1536 of 2560 reads "1.5 MB/2.5 MB".
    progressLabel_->setText(QString::asprintf(
        "%0.1f MB/%0.1f MB", n.userInfo.value(QStringLiteral("Uploaded_KB")).toDouble() / 1024.0,
        n.userInfo.value(QStringLiteral("Total_KB")).toDouble() / 1024.0));
  } else {
    // At 100 percent the data is sent but the answer with the link is still to come, so the window
    // names that wait instead of a size.
    statusLabel_->setText(tr("Generating URL..."));
    progressLabel_->clear();
  }
}

void UploadWindowController::GotUploadResponse(const platform::Notification &n) {
  stopObserving();
  // An answer without success is treated as a refused session, not as a broken upload. It may
  // therefore lead to a new sign-in and a second try.
  if (!n.userInfo.value(QStringLiteral("success")).toBool()) {
    item_->iAttachmentPostingStatus = 3;
    dropUploader();
    sessionRefused();
    return;
  }
  const QVariant d = n.userInfo.value(QStringLiteral("UPLOADING_RESPONSE_DICTIONARY"));
  // A missing dictionary gives an invalid variant, whose type differs too, so it ends here as
  // well.
  if (d.typeId() != QMetaType::QVariantMap) {
    // An answer without the stored file is no success.
    item_->iAttachmentPostingStatus = 3;
    dropUploader();
    cancelWith(tr("Invalid response from server."));
    return;
  }
  uploader_.clear(); // the manager lets a finished upload go itself
  uploadedFile(d.toMap());
}

void UploadWindowController::GotUploadResponseFail(const platform::Notification &n) {
  stopObserving();
  if (item_)
    item_->iAttachmentPostingStatus = 3;
  dropUploader();
  // In a failure notice, "success" tells that the server did answer. Then its own message is
  // shown, or the invalid-response text if it sent none. Without an answer the text depends on
  // whether the network is reachable.
  const bool answered = n.userInfo.value(QStringLiteral("success")).toBool();
  QString message =
      answered ? UploadAnswer::kInvalidResponse : SharingTexts::noAnswer(app()->isReachable);
  const QString detail = n.userInfo.value(QStringLiteral("message")).toString();
  if (answered && !detail.isEmpty())
    message = detail;
  cancelWith(message);
}

// An upload refused for the session: one silent sign-in, then the same file
// once more. A second refusal, or a sign-in that fails, ends the upload.
void UploadWindowController::sessionRefused() {
  // The flag is not cleared after a successful sign-in, which is what limits the window to one
  // retry and prevents an endless loop of refusals.
  if (reloginTried_) {
    cancelWith(tr("Your session has expired. Please sign in again."));
    return;
  }
  reloginTried_ = true;
  // Only Started is followed by reloginFinished(). In the other cases no signal is awaited, so the
  // upload has to be ended on the spot.
  switch (relogin_.start()) {
  case SilentRelogin::Start::Started:
    phase_ = Phase::Relogin;
    statusLabel_->setText(tr("Signing in again..."));
    progressLabel_->clear();
    return;
  case SilentRelogin::Start::NoNetwork:
    cancelWith(SharingTexts::noInternet());
    return;
  case SilentRelogin::Start::NoServer:
  case SilentRelogin::Start::NoUser:
  case SilentRelogin::Start::NoPassword:
    cancelWith(tr("Your session has expired. Please sign in again."));
    return;
  }
}

void UploadWindowController::reloginFinished(bool success, const QString &message) {
  // The user may cancel while the sign-in is running. The phase is then Failed, and a late answer
  // must not start the upload again.
  if (phase_ != Phase::Relogin)
    return;
  if (!success) {
    // The stored account no longer signs in: the user must sign in again.
    cancelWith(message.isEmpty() ? tr("Korvel could not sign you in again. Please sign in.")
                                 : message);
    // The upload is closed before the account is signed out. The hook is optional and is called
    // only if one was set.
    auto *provider = KorvelServiceProvider::sharedInstance();
    if (provider->hooks.logoutUser)
      provider->hooks.logoutUser();
    return;
  }
  phase_ = Phase::Uploading;
  statusLabel_->setText(tr("Uploading..."));
  uploadProgress_->setValue(0);
  // The first try left the item at 3. Unless it is set back to -1, SetData() would observe the
  // item but not send it.
  item_->iAttachmentPostingStatus = -1;
  SetData(item_.get());
}

void UploadWindowController::uploadedFile(const QVariantMap &d) {
  // The whole answer is kept because the link window is later filled from it.
  uploadDictionary_ = d;
  item_->iAttachmentPostingStatus = 2;
  // If the link is refused below, publicUrl_ stays empty, and every later step takes that as a
  // failed upload even though the file was stored.
  const QString link = d.value(QStringLiteral("publicUrl")).toString();
  // Only an https page link is handed on (clipboard, browser, mail).
  if (LinkRules::isHttpsLink(link)) {
    publicUrl_ = link;
    platform::Pasteboard::general().writeItems({{QStringLiteral("text/plain"), link.toUtf8()}});
  }
  // The id ties later data to the stored file: the tags are sent under it, and a movie's preview
  // picture is named after it.
  item_->iAttachmentID = d.value(QStringLiteral("FILE_ATTACH_ID")).toLongLong();
  uploadProgress_->setValue(100);
  if (const QString &tags = request_.request.tags; !tags.isEmpty())
    KorvelServiceProvider::sharedInstance()->updateTagsWithId_andTags(
        QString::number(item_->iAttachmentID), tags);
  const QString type = d.value(QStringLiteral("FILE_ATTACH_CONTENT_TYPE")).toString();
  // An MP4 counts as a movie in either case, but a QuickTime file only when no mail is wanted.
  // With sendLink it skips the preview and goes straight to the mail.
  const bool movie = type == QLatin1String("video/mp4") ||
                     (!request_.request.sendLink && type == QLatin1String("video/quicktime"));
  if (movie) {
    startThumbnail();
    return;
  }
  if (request_.request.sendLink) {
    sendMail();
    return;
  }
  showResult(type == QLatin1String("image/gif")
                 ? tr("The gif file has been uploaded and the link copied to your clipboard for "
                      "sharing.")
                 : tr("The image has been uploaded and the link copied to your clipboard for "
                      "sharing."));
}

// The movie's preview picture, taken at 30 % of its length off the main
// thread, uploaded as a second item named by the movie's id.
void UploadWindowController::startThumbnail() {
  // The phase is what the background work checks on its return. It also keeps isUploading() true,
  // so Cancel still works during this step.
  phase_ = Phase::Thumbnail;
  statusLabel_->setText(tr("Creating Thumbnail..."));
  progressLabel_->clear();
  // The worker gets copies of the path and the id, so it never reads the window's members from
  // another thread.
  const QString movie = path_;
  const QString id = QString::number(item_->iAttachmentID);
  QPointer<UploadWindowController> self(this);
  platform::dispatchGlobal([self, movie, id] {
    // If the movie cannot be probed, the picture is taken at the very start. Otherwise a duration
    // of 20000 gives position 6000, in the same unit.
    double at = 0;
    if (auto info = platform::media::MediaEngine::probe(movie))
      at = 0.3 * double(qint64(info.value().duration));
    auto made = std::make_shared<MovieThumbnail::Result>(MovieThumbnail::writePng(movie, at));
    platform::dispatchMain([self, made, id] {
      // If the window is gone or the upload was cancelled meanwhile, nobody else knows of the
      // picture file, so it is deleted here.
      if (!self || self->phase_ != Phase::Thumbnail) {
        if (!made->path.isEmpty())
          QFile::remove(made->path);
        return;
      }
      if (made->path.isEmpty()) {
        qWarning("No thumbnail for the uploaded movie: %s", qPrintable(made->error));
        // The movie is already stored at this point, so a missing picture is only logged and the
        // flow goes on as if it had been sent.
        self->videoThumbnailUploaded();
        return;
      }
      auto item = std::make_unique<FileAttachmentWrapper>();
      item->setIFileData(made->png);
      item->iFileSize = double(made->png.size());
      item->iImage = made->image;
      item->iFileStoragePath = made->path;
      item->iFileName = id + QStringLiteral(".png");
      item->iContentType = 0;
      item->isVideoThumbUpload = true;
      // The picture's item is kept in a member of its own, because the upload works on a raw
      // pointer and item_ still belongs to the movie.
      self->thumbnail_ = std::move(item);
      self->SetData(self->thumbnail_.get());
    });
  });
}

void UploadWindowController::videoThumbnailUploaded() {
  stopObserving();
  // There is no item when the picture could not be made. Otherwise the request is dropped before
  // its temporary file is removed, so no request is left that could still need the file.
  if (thumbnail_) {
    // The thumbnail's request is not let go by the manager: take it off.
    dropUploader();
    QFile::remove(thumbnail_->iFileStoragePath);
  }
  uploader_.clear();
  if (request_.request.sendLink) {
    sendMail();
    return;
  }
  showResult(tr("The video has been uploaded and the link copied to your clipboard for sharing."));
}

void UploadWindowController::showResult(const QString &text) {
  phase_ = Phase::Uploaded;
  // The title says what happened, no longer what is going on.
  setWindowTitle(publicUrl_.isEmpty() ? tr("Upload to Korvel failed") : tr("Uploaded to Korvel"));
  // An upload without a usable link counts as failed whatever text was passed in. The two buttons
  // that need the link are hidden, while Uploads remains.
  if (publicUrl_.isEmpty()) {
    uploadedLabel_->setText(tr("Upload failed. Try again."));
    viewOnlineButton_->hide();
    copyButton_->hide();
  } else {
    uploadedLabel_->setText(text);
    viewOnlineButton_->setText(tr("View online"));
    viewOnlineButton_->show();
  }
  // The pane changes on the next turn of the event loop, after the notification handler that led
  // here has returned. With this object as context, the call is dropped if the window is destroyed
  // first.
  QTimer::singleShot(0, this, &UploadWindowController::changeToUploadedView);
}

void UploadWindowController::changeToUploadedView() {
  panes_->setCurrentWidget(uploadedView_);
  // Any earlier target of the timer is removed, so that one timeout runs one slot.
  closeTimer_->disconnect(this);
  if (!publicUrl_.isEmpty()) {
    // The requester hears of the success as soon as the result is shown, not when the window
    // closes. The timer that follows only takes the window away.
    finish(true);
    app()->DismissCanvasWindowController();
    connect(closeTimer_, &QTimer::timeout, this, &UploadWindowController::closeUploader);
    closeTimer_->start(successCloseMs);
  } else {
    // showResult() set the phase to Uploaded for both outcomes, so it is corrected here. The
    // failure is reported by uploadFailed(), after the message has stood for failureCloseMs.
    phase_ = Phase::Failed;
    connect(closeTimer_, &QTimer::timeout, this, &UploadWindowController::uploadFailed);
    closeTimer_->start(failureCloseMs);
  }
}

void UploadWindowController::uploadFailed() {
  dropUploader();
  finish(false);
  app()->ShowCanvasWindowController();
  closeUploader();
}

void UploadWindowController::sendMail() {
  // The result is reported before the mail is tried, so a mail that cannot be opened does not turn
  // a stored file into a failure. With no link this already reports false, and the finish() inside
  // cancelWith() then does nothing.
  finish(!publicUrl_.isEmpty());
  if (publicUrl_.isEmpty()) {
    cancelWith(tr("The upload gave no link to send."));
    return;
  }
  MailComposer::Message message;
  message.subject = MailComposer::subject();
  message.body = MailComposer::shareBody(
      KorvelServiceProvider::sharedInstance()->GetUserName().value_or(QString()), publicUrl_);
  QString error;
  // The link was put on the clipboard in uploadedFile(), so the user can still paste it by hand.
  // The window closes as after a normal upload.
  if (!MailComposer::compose(message, &error))
    errorAlert(tr("The link is on your clipboard, but no mail could be opened: %1").arg(error));
  phase_ = Phase::Uploaded;
  app()->DismissCanvasWindowController();
  closeUploader();
}

void UploadWindowController::cancelWith(const QString &message) {
  // The phase changes first, so that a sign-in or preview picture still on its way is ignored. The
  // alert comes last, when the requester has been told, the canvas is back and this window is
  // closing.
  phase_ = Phase::Failed;
  stopObserving();
  dropUploader();
  finish(false);
  app()->ShowCanvasWindowController();
  closeUploader();
  errorAlert(message);
}

void UploadWindowController::finish(bool uploaded) {
  if (finished_)
    return;
  // The flag is set before the callback runs, so a callback that leads back here cannot report a
  // second time.
  finished_ = true;
  if (request_.finished)
    request_.finished(uploaded);
}

void UploadWindowController::closeUploader() {
  closeTimer_->stop();
  // Closing can come from the timer, a button and the close event. Only the first call acts, and
  // the flag also tells closeEvent() to let the window go.
  if (closing_)
    return;
  closing_ = true;
  // A window registered with the application is dismissed by it. One shown on its own removes
  // itself, and deleteLater() keeps it alive until the calling slot has returned.
  if (app()->window(HubWindow::Upload) == this) {
    app()->DismissUploadWindowController();
  } else {
    hide();
    deleteLater();
  }
}

// --------------------------------------------------------------- buttons

bool UploadWindowController::isUploading() const {
  return phase_ == Phase::Uploading || phase_ == Phase::Thumbnail || phase_ == Phase::Relogin;
}

void UploadWindowController::cancelUploadItem() {
  // Once the upload has ended there is nothing to take back, so the reported result and the phase
  // stay as they are. The window is not closed here.
  if (!isUploading())
    return;
  phase_ = Phase::Failed;
  stopObserving();
  dropUploader();
  finish(false);
}

void UploadWindowController::cancelUploadingClicked() {
  cancelUploadItem();
  app()->ShowCanvasWindowController();
  closeUploader();
}

void UploadWindowController::hideWindowClicked() {
  // The upload goes on behind the hidden window, and the usual ending still closes it and reports
  // the result.
  hide();
}

void UploadWindowController::viewOnlineClicked() {
  const QUrl url = LinkRules::httpsUrl(publicUrl_);
  // Without a valid https address the window stays open, as there is nothing to show in the
  // browser.
  if (!url.isValid())
    return;
  QDesktopServices::openUrl(url);
  closeUploader();
}

void UploadWindowController::uploadsClicked() {
  app()->onlineHistory();
  closeUploader();
}

void UploadWindowController::openCopyOptions() {
  // The automatic close is stopped first, so it cannot fire while the link window is being opened.
  // The answer is handed over before this window closes.
  closeTimer_->stop();
  app()->showGetLinkWindowWithDictionary_fromUploadWindow(uploadDictionary_, true);
  closeUploader();
}

void UploadWindowController::closeEvent(QCloseEvent *event) {
  // The window's own close button: like Cancel while uploading.
  if (!closing_ && isUploading()) {
    // The event is refused and the cancel put off to the next turn of the event loop, so the
    // window is not taken down inside its own close event.
    event->ignore();
    QTimer::singleShot(0, this, &UploadWindowController::cancelUploadingClicked);
    return;
  }
  // A finished window held by the application has to leave through closeUploader(), so that the
  // application dismisses it too. The dismissal may close the window again, but closing_ is set by
  // then and the event is accepted below.
  if (!closing_ && app()->window(HubWindow::Upload) == this) {
    event->ignore();
    QTimer::singleShot(0, this, &UploadWindowController::closeUploader);
    return;
  }
  QWidget::closeEvent(event);
}

// ------------------------------------------------------------------ view

QString UploadWindowController::statusText() const {
  return statusLabel_->text();
}
QString UploadWindowController::progressText() const {
  return progressLabel_->text();
}
QString UploadWindowController::uploadedText() const {
  return uploadedLabel_->text();
}
int UploadWindowController::progressValue() const {
  return uploadProgress_->value();
}
bool UploadWindowController::viewOnlineVisible() const {
  // isHidden() looks at the button's own state. isVisible() would also be false whenever the
  // window or its pane is not on screen.
  return !viewOnlineButton_->isHidden();
}
