/*
 * Asks the user who may watch an exported movie, hands the movie to the upload client and shows
 * how the upload ends. The constructor builds both windows once and presets the stored choices;
 * fileName and fileUploadUrl must be set before startUploadAction() runs. That action stores the
 * choices, swaps the dialog for the uploader window and makes this object the client's delegate,
 * so progress, success and failure arrive as calls on it. Success keeps the watch page in
 * lastUploadLink, which the copy buttons read. The hand-off class at the end gives the editor such
 * a window and the sign-in state.
 */
#include "sharing/YoutubeUploadWindowController.h"

#include "platform/Pasteboard.h"
#include "platform/Settings.h"
#include "sharing/videosite/VideoSiteLook.h"
#include "sharing/videosite/VideoSiteSettings.h"
#include "ui/ColorManager.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// When the font gives no image the label stays blank but keeps its fixed size, so the layout
// around it does not shift.
QLabel *iconLabel(QWidget *parent, const QString &glyph, const QColor &color, int size) {
  auto *label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setFixedSize(size, size);
  const QImage image = FontManager::icon(glyph, color, QSizeF(size, size));
  if (!image.isNull())
    label->setPixmap(QPixmap::fromImage(image));
  return label;
}

} // namespace

// Both windows must be built before setTheme(), which writes into widgets of each without checking
// them. The client pointer is only borrowed and is not deleted here.
YoutubeUploadWindowController::YoutubeUploadWindowController(QWidget *parent,
                                                             YoutubeManager *client)
    : QObject(parent), client_(client) {
  buildDialog();
  buildUploader();
  setTheme();
}

// The client has a single delegate, so it is cleared only while it is still this object; another
// window may have taken it over since. The windows are held in QPointers, which turn null if the
// parent widget has already destroyed them, and deleting null does nothing.
YoutubeUploadWindowController::~YoutubeUploadWindowController() {
  if (client()->delegate() == this)
    client()->setDelegate(nullptr);
  delete windowUploader_.data();
  delete dialog_.data();
}

// Resolved on each call, so building this object does not yet create the shared client.
YoutubeManager *YoutubeUploadWindowController::client() const {
  return client_ ? client_ : YoutubeManager::sharedInstance();
}

// The dialog is frameless, so the title bar made here carries its title and close button.
// makeTitleBar() hands both back through its pointer arguments and therefore has to run before
// btnCloseWindow is connected below.
void YoutubeUploadWindowController::buildDialog() {
  auto *parentWidget = qobject_cast<QWidget *>(parent());
  dialog_ = new QDialog(parentWidget, Qt::Dialog | Qt::FramelessWindowHint);
  dialog_->setObjectName("YoutubeUploadWindowController");
  dialog_->setWindowTitle(QStringLiteral("Video Privacy"));
  dialog_->setFixedSize(420, 310);

  vwTitleBar = VideoSiteLook::makeTitleBar(dialog_, QStringLiteral("Video Privacy"),
                                           &lblWindowTitle, &btnCloseWindow);
  backgroundView = new QWidget(dialog_);
  backgroundView->setObjectName("backgroundView");
  youtubeIcon = new QLabel(backgroundView);
  youtubeIcon->setObjectName("youtubeIcon");
  youtubeIcon->setAlignment(Qt::AlignCenter);
  youtubeIcon->setFixedSize(100, 100);
  lblHeaderMsg =
      new QLabel(QStringLiteral("Choose who can watch this video on YouTube."), backgroundView);
  lblHeaderMsg->setObjectName("lblHeaderMsg");
  lblHeaderMsg->setAlignment(Qt::AlignCenter);
  lblHeaderMsg->setWordWrap(true);
  uploadPrivacyPopup = new QComboBox(backgroundView);
  uploadPrivacyPopup->setObjectName("uploadPrivacyPopup");
  // The lower-cased item texts are the values that are stored and sent to the client, so renaming
  // an item changes both.
  uploadPrivacyPopup->addItems({"Public", "Private", "Unlisted"});
  checkDontAskAgain = new QCheckBox(QStringLiteral("Don't ask me again"), backgroundView);
  checkDontAskAgain->setObjectName("checkDontAskAgain");
  btnCancel = new QPushButton(QStringLiteral("Cancel"), backgroundView);
  btnCancel->setObjectName("btnCancel");
  btnStartUpload = new QPushButton(QStringLiteral("Start Upload"), backgroundView);
  btnStartUpload->setObjectName("btnStartUpload");
  btnStartUpload->setDefault(true);

  auto *privacyRow = new QHBoxLayout;
  privacyRow->addStretch();
  privacyRow->addWidget(new QLabel(QStringLiteral("Privacy:"), backgroundView));
  privacyRow->addWidget(uploadPrivacyPopup);
  privacyRow->addStretch();
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(checkDontAskAgain);
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnStartUpload);
  auto *body = new QVBoxLayout(backgroundView);
  body->setContentsMargins(20, 14, 20, 16);
  body->addWidget(youtubeIcon, 0, Qt::AlignHCenter);
  body->addWidget(lblHeaderMsg);
  body->addLayout(privacyRow);
  body->addStretch();
  body->addLayout(buttons);
  auto *layout = new QVBoxLayout(dialog_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(vwTitleBar);
  layout->addWidget(backgroundView, 1);

  connect(btnStartUpload, &QPushButton::clicked, this, [this] { startUploadAction(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { closeThisWindow(); });
  connect(btnCloseWindow, &QPushButton::clicked, this, [this] { closeThisWindow(); });
}

// The uploader stacks two panels in one column: vwBeforeUpload with the bar and its Cancel button,
// and vwAfterUpload with the result. The methods that start or finish an upload show one and hide
// the other, so a new control belongs in the panel whose phase it serves.
void YoutubeUploadWindowController::buildUploader() {
  auto *parentWidget = qobject_cast<QWidget *>(parent());
  windowUploader_ = new QWidget(parentWidget, Qt::Tool);
  windowUploader_->setObjectName("windowUploader");
  windowUploader_->setWindowTitle(QStringLiteral("YouTube Upload"));
  windowUploader_->setFixedSize(440, 150);
  uploaderBackground = new QWidget(windowUploader_);
  uploaderBackground->setObjectName("uploaderBackground");
  imgFileType =
      iconLabel(uploaderBackground, FontName::imageYoutubePlay(), VideoSiteLook::accentColor(), 48);
  imgFileType->setObjectName("imgFileType");
  lblUploadFileName = new QLabel(uploaderBackground);
  lblUploadFileName->setObjectName("lblUploadFileName");
  // A file name may contain characters that look like markup; plain text format shows them as they
  // are.
  lblUploadFileName->setTextFormat(Qt::PlainText);
  QFont bold = lblUploadFileName->font();
  bold.setBold(true);
  lblUploadFileName->setFont(bold);

  vwBeforeUpload = new QWidget(uploaderBackground);
  vwBeforeUpload->setObjectName("vwBeforeUpload");
  lblUploadFileSize = new QLabel(vwBeforeUpload);
  lblUploadFileSize->setObjectName("lblUploadFileSize");
  uploadProgressIndicator = new QProgressBar(vwBeforeUpload);
  uploadProgressIndicator->setObjectName("uploadProgressIndicator");
  uploadProgressIndicator->setTextVisible(false);
  // The range must match the thousandths that youtubeUpLoadProgress_totalData() computes, or a
  // finished upload would not fill the bar.
  uploadProgressIndicator->setRange(0, 1000);
  btnCancelUpload = new QPushButton(QStringLiteral("Cancel"), vwBeforeUpload);
  btnCancelUpload->setObjectName("btnCancelUpload");
  auto *before = new QGridLayout(vwBeforeUpload);
  before->setContentsMargins(0, 0, 0, 0);
  before->addWidget(uploadProgressIndicator, 0, 0);
  before->addWidget(btnCancelUpload, 0, 1);
  before->addWidget(lblUploadFileSize, 1, 0, 1, 2);

  vwAfterUpload = new QWidget(uploaderBackground);
  vwAfterUpload->setObjectName("vwAfterUpload");
  imgTickIcon = iconLabel(vwAfterUpload, FontName::imageTickmark(), QColor(46, 160, 67), 18);
  imgTickIcon->setObjectName("imgTickIcon");
  lblUploadStatus = new QLabel(vwAfterUpload);
  lblUploadStatus->setObjectName("lblUploadStatus");
  lblUploadStatus->setFont(bold);
  lblUploadError = new QLabel(vwAfterUpload);
  lblUploadError->setObjectName("lblUploadError");
  lblUploadError->setTextFormat(Qt::PlainText);
  lblUploadError->setWordWrap(true);
  lblUploadError->setStyleSheet("color: #b3261e;");
  btnCopyLinkIcon = new QPushButton(vwAfterUpload);
  btnCopyLinkIcon->setObjectName("btnCopyLinkIcon");
  btnCopyLinkIcon->setFlat(true);
  btnCopyLinkIcon->setToolTip(QStringLiteral("Copy to Clipboard"));
  const QImage copy =
      FontManager::icon(FontName::pasteImageFromClipboard(), QColor(70, 70, 70), QSizeF(18, 18));
  if (!copy.isNull()) {
    btnCopyLinkIcon->setIcon(QPixmap::fromImage(copy));
    btnCopyLinkIcon->setIconSize(copy.size());
  }
  btnCopyLink = new QPushButton(QStringLiteral("Copy Link"), vwAfterUpload);
  btnCopyLink->setObjectName("btnCopyLink");
  auto *statusRow = new QHBoxLayout;
  statusRow->addWidget(imgTickIcon);
  statusRow->addWidget(lblUploadStatus);
  statusRow->addStretch();
  statusRow->addWidget(btnCopyLinkIcon);
  statusRow->addWidget(btnCopyLink);
  auto *after = new QVBoxLayout(vwAfterUpload);
  after->setContentsMargins(0, 0, 0, 0);
  after->addLayout(statusRow);
  after->addWidget(lblUploadError);

  // Put in no layout, so that it can lie over the bottom edge of the window; btnCopyLinkAction()
  // places it each time it is shown.
  vwLinkCopiedPopup = new QLabel(QStringLiteral("Link copied to clipboard"), windowUploader_);
  vwLinkCopiedPopup->setObjectName("vwLinkCopiedPopup");
  static_cast<QLabel *>(vwLinkCopiedPopup)->setAlignment(Qt::AlignCenter);

  auto *text = new QVBoxLayout;
  text->addWidget(lblUploadFileName);
  text->addWidget(vwBeforeUpload);
  text->addWidget(vwAfterUpload);
  text->addStretch();
  auto *row = new QHBoxLayout(uploaderBackground);
  row->setContentsMargins(16, 16, 16, 12);
  row->addWidget(imgFileType, 0, Qt::AlignTop);
  row->addSpacing(10);
  row->addLayout(text, 1);
  auto *layout = new QVBoxLayout(windowUploader_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(uploaderBackground);
  vwAfterUpload->hide();

  connect(btnCancelUpload, &QPushButton::clicked, this, [this] { cancelUploadAction(); });
  connect(btnCopyLinkIcon, &QPushButton::clicked, this, [this] { btnCopyLinkAction(); });
  connect(btnCopyLink, &QPushButton::clicked, this, [this] { btnCopyLinkAction(); });
}

void YoutubeUploadWindowController::setTheme() {
  const QImage icon = FontManager::
      fontAwesomeIconWithName_textColor_size_style_backgroundColor_borderWidth_borderColor(
          FontName::imageYoutubePlay(), VideoSiteLook::accentColor(), QSizeF(100, 100),
          FontSelection::ByStylePrefix, Qt::transparent, 0, Qt::transparent);
  if (!icon.isNull())
    youtubeIcon->setPixmap(QPixmap::fromImage(icon));
  VideoSiteLook::paintBackground(backgroundView, Qt::white);
  VideoSiteLook::paintBackground(uploaderBackground, Qt::white);
  lblWindowTitle->setText(QStringLiteral("Video Privacy"));
  vwLinkCopiedPopup->hide();
  vwLinkCopiedPopup->setAutoFillBackground(true);
  VideoSiteLook::paintBackground(vwLinkCopiedPopup, ColorManager::colorCanvasToolSaveGreen());
  vwLinkCopiedPopup->setStyleSheet("color: white;");
  lastUploadLink = QString(""); // empty, not null: copy before an upload copies ""
  VideoSiteLook::setButtonTitleFor_toString_withColor(btnCancel, btnCancel->text(), Qt::black);
  VideoSiteLook::setButtonTitleFor_toString_withColor(btnStartUpload, btnStartUpload->text(),
                                                      Qt::black);
  // The choice made last time presets the dialog.
  const QString stored = getYoutubePrivacyFromLocalStore();
  // Items are compared in lower case, the form in which startUploadAction() stores them:
  // "unlisted" selects index 2. When nothing is stored no item matches, and the popup stays on its
  // first entry, "Public".
  for (int i = 0; i < uploadPrivacyPopup->count(); ++i)
    if (uploadPrivacyPopup->itemText(i).toLower() == stored)
      uploadPrivacyPopup->setCurrentIndex(i);
  checkDontAskAgain->setChecked(getDontAskYoutubeUploadCheck());
}

QString YoutubeUploadWindowController::getYoutubePrivacyFromLocalStore() {
  return settings::youtubeUploadPrivacy.get();
}

bool YoutubeUploadWindowController::getDontAskYoutubeUploadCheck() {
  return settings::dontAskYoutubeUpload.get();
}

// The shift drops the part below a whole kibibyte, so 1536 bytes give "1.00 KB". The limit is 1025
// * 1024: 1,049,599 bytes are 1024 whole kibibytes and still read "1024.00 KB", while 1,049,600
// bytes are 1025 and read "1.00 MB". The megabyte figure is divided from whole kibibytes too, so
// 5,000,000 bytes become 4882 / 1024, or "4.77 MB".
QString YoutubeUploadWindowController::sizeText(quint64 total) {
  const quint64 kib = total >> 10;
  if (total < 1049600)
    return QString::asprintf("%.02f KB", double(kib));
  return QString::asprintf("%.02f MB", double(kib) / 1024.0);
}

// Stores the choices first, so they are kept even if the upload fails. The uploader is then reset
// and shown before the client is called, so that a failure reported during that call would land in
// a window already prepared for it; resetting afterwards would wipe the message. The reset also
// clears what an earlier upload left, since the same widgets serve each run.
void YoutubeUploadWindowController::startUploadAction() {
  const QString privacy = uploadPrivacyPopup->currentText().toLower();
  settings::youtubeUploadPrivacy.set(privacy);
  settings::dontAskYoutubeUpload.set(checkDontAskAgain->isChecked());
  platform::UserDefaults::standard().synchronize();
  const QString description = QStringLiteral("This video is captured using Korvel.\n ") +
                              VideoSiteSettings::productSiteUrl().toString();
  dialog_->close();

  lblUploadFileName->setText(fileName);
  // QFileInfo gives size 0 for a missing file, and a URL that is not local yields an empty path
  // with the same result, so the label then reads "0.00 KB". The upload is still requested, and
  // the client reports what comes of it.
  lblUploadFileSize->setText(
      sizeText(quint64(std::max<qint64>(0, QFileInfo(fileUploadUrl.toLocalFile()).size()))));
  uploadProgressIndicator->setValue(0);
  lblUploadError->clear();
  vwBeforeUpload->show();
  vwAfterUpload->hide();
  openYTUploaderWindow();

  // Must come before the upload call: the client reports to one delegate only, and another window
  // may hold that place.
  client()->setDelegate(this);
  client()->uploadVideoFile_fileUrl_description_tags_category_privacyStatus(
      fileName, fileUploadUrl, description, QString(), QString(), privacy);
}

// Stops the transfer and empties the bar but leaves the uploader open on its current panel. The
// result panel appears only if the client then reports an outcome.
void YoutubeUploadWindowController::cancelUploadAction() {
  client()->stopCurrentUpload();
  uploadProgressIndicator->setValue(0);
}

void YoutubeUploadWindowController::closeThisWindow() {
  dialog_->close();
}

void YoutubeUploadWindowController::openYTUploaderWindow() {
  windowUploader_->show();
  windowUploader_->raise();
  windowUploader_->activateWindow();
}

// Closes the window without touching the transfer; stopping that is the work of
// cancelUploadAction().
void YoutubeUploadWindowController::closeYTUploaderWindow() {
  windowUploader_->close();
}

// Capping sent at total keeps the value within 0 to 1000, and a total of 0 gives 0 instead of a
// division by zero. For example, 1,500,000 of 6,000,000 bytes give 250, a quarter of the bar. The
// multiplication comes before the division because integer division first would give 0 until the
// very end.
void YoutubeUploadWindowController::youtubeUpLoadProgress_totalData(quint64 sent, quint64 total) {
  // The bar works in thousandths: a movie's byte count may not fit an int.
  uploadProgressIndicator->setValue(total ? int(std::min<quint64>(sent, total) * 1000 / total) : 0);
  // Shows the whole size, not the bytes sent, so the client's total replaces the size read from
  // disk at the start.
  lblUploadFileSize->setText(sizeText(total));
}

// The tick and both copy buttons are shown explicitly because a failed upload before this one has
// hidden them.
void YoutubeUploadWindowController::youtubeUploadSuccess(const QString &watchPage) {
  lastUploadLink = watchPage;
  vwBeforeUpload->hide();
  vwAfterUpload->show();
  btnCopyLinkIcon->show();
  btnCopyLink->show();
  imgTickIcon->show();
  lblUploadStatus->setText(QStringLiteral("Uploaded"));
  lblUploadError->clear();
  lblUploadError->hide();
}

// Without a watch page there is nothing to copy, so the copy buttons and the tick are hidden and
// only the status and the reason remain. youtubeUploadSuccess() has to undo each of these changes.
void YoutubeUploadWindowController::youtubeUploadFailed(const QString &error) {
  vwBeforeUpload->hide();
  vwAfterUpload->show();
  btnCopyLinkIcon->hide();
  btnCopyLink->hide();
  imgTickIcon->hide();
  lblUploadStatus->setText(QStringLiteral("Failed"));
  lblUploadError->setText(error);
  lblUploadError->show();
}

void YoutubeUploadWindowController::btnCopyLinkAction() {
  platform::Pasteboard::general().writeItems(
      {{QStringLiteral("text/plain"), lastUploadLink.toUtf8()}});
  // Lays the notice as a strip 28 pixels high along the bottom: with the fixed size of 440 by 150
  // it starts at y 122. Raising it keeps the background widget from covering it.
  vwLinkCopiedPopup->setGeometry(0, windowUploader_->height() - 28, windowUploader_->width(), 28);
  vwLinkCopiedPopup->show();
  vwLinkCopiedPopup->raise();
  // Passing this as the context drops the pending call if the controller is destroyed within that
  // second.
  QTimer::singleShot(1000, this, [this] { hideLinkCopiedPopup(); });
}

void YoutubeUploadWindowController::hideLinkCopiedPopup() {
  vwLinkCopiedPopup->hide();
}

// Asks the shared client, which is created here if nothing has used it yet.
bool YoutubeUploadHandoff::isYoutubeSignedIn() {
  return YoutubeManager::sharedInstance()->isYoutubeSignedIn();
}

// No client is passed, so the window uploads through the same shared client that
// isYoutubeSignedIn() asks. The caller owns the returned window.
std::unique_ptr<VideoSiteUploadWindow> YoutubeUploadHandoff::makeUploadWindow(QWidget *parent) {
  return std::make_unique<YoutubeUploadWindowController>(parent);
}
