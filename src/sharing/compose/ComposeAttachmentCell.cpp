/*
 * Shows one attachment as a row and runs its upload. The item's iAttachmentPostingStatus drives
 * it: -1 waits for an upload, 0 is under way, 2 is attached, 3 has failed. SetData binds the item
 * and, at -1, registers observers under names made from the time stamp and starts the uploader.
 * PercentageUploaded then updates the indicator, and GotUploadResponse ends the row as attached or
 * through failed, whose retry button sets -1 and calls SetData again.
 */
#include "sharing/compose/ComposeAttachmentCell.h"

#include "service/upload/AttachUploader.h"
#include "service/upload/AttachmentUploadManager.h"
#include "service/upload/FileAttachmentWrapper.h"
#include "sharing/SharingNames.h"
#include "sharing/share/FileTypeIcons.h"
#include "ui/CustomActivityIndicator.h"
#include "ui/WaitIndicatorView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

AttachmentUploadManager *manager() {
  return AttachmentUploadManager::SharedInstance();
}

} // namespace

QString ComposeAttachmentCell::sizeText(double bytes) {
  // Exactly 1048576 bytes is still shown as "1024.00KB"; 1572864 bytes becomes "1.50MB".
  if (bytes / 1024.0 > 1024.0)
    return QString::asprintf("%.02fMB", bytes / 1048576.0);
  return QString::asprintf("%.02fKB", bytes / 1024.0);
}

ComposeAttachmentCell::ComposeAttachmentCell(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ComposeAttachmentCell"));
  setFixedHeight(kRowHeight);
  iFileImage = new QLabel(this);
  iFileImage->setFixedSize(30, 30);
  iFileImage->setAlignment(Qt::AlignCenter);
  iFileName = new QLabel(this);
  iFileName->setObjectName(QStringLiteral("iFileName"));
  // A label otherwise guesses between rich and plain text, so a file name that looks like HTML
  // would be rendered.
  iFileName->setTextFormat(Qt::PlainText);
  iFileName->setStyleSheet(QStringLiteral("color: black;"));
  // Ignored takes the text's width out of the layout, so a long name cannot push the status button
  // out of the row.
  iFileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  iFileSize = new QLabel(this);
  iFileSize->setObjectName(QStringLiteral("iFileSize"));
  iFileSize->setStyleSheet(QStringLiteral("color: grey;"));
  iFileSize->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  iFileStatus = new QPushButton(this);
  iFileStatus->setObjectName(QStringLiteral("iFileStatus"));
  iFileStatus->setFlat(true);
  iFileStatus->setFocusPolicy(Qt::NoFocus);
  iFileStatus->setIconSize(QSize(18, 18));
  iFileStatus->setMinimumWidth(90);
  iWaitIndicatorView = new WaitIndicatorView(this);
  iWaitIndicatorView->setFixedSize(30, 30);

  auto *texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(0);
  texts->addWidget(iFileName);
  texts->addWidget(iFileSize);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 5);
  layout->addWidget(iFileImage);
  layout->addLayout(texts, 1);
  // The retry button is not in the layout: placeRetry puts its 28 pixels 10 left of the status
  // button, which uses 38 of these 40.
  layout->addSpacing(40); // room for the retry button
  layout->addWidget(iFileStatus);
  layout->addWidget(iWaitIndicatorView);
}

ComposeAttachmentCell::~ComposeAttachmentCell() {
  // The handlers capture this, so they must be unregistered before the cell goes.
  stopObserving();
}

void ComposeAttachmentCell::stopObserving() {
  auto &center = platform::NotificationCenter::defaultCenter();
  for (auto token : std::as_const(observers_))
    center.removeObserver(token);
  observers_.clear();
}

void ComposeAttachmentCell::SetData(FileAttachmentWrapper *item) {
  iFileAttachmentWrapper = item;
  if (!item)
    return;
  iFileName->setText(item->iFileName);
  iFileName->setToolTip(item->iFileName);
  iFileSize->setText(sizeText(item->iFileSize));
  iFileStatus->hide();
  iFileStatus->setIcon(
      QIcon(FileTypeIcons::named(QStringLiteral("compose_attachement_complete"), QSize(18, 18))));
  const QImage picture = FileTypeIcons::rowImage(*item, QSize(30, 30));
  iFileImage->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));

  // Only -1 starts an upload; binding an item in another state just shows that state, so repeated
  // calls do not send the file again.
  if (item->iAttachmentPostingStatus == -1) {
    stopObserving();
    auto &center = platform::NotificationCenter::defaultCenter();
    const qint64 stamp = item->iTimeStamp;
    // Observers go in before the uploader starts, so that no early notification is missed.
    observers_ << center.addObserver(
        SharingNames::uploadResult(stamp), item,
        [this](const platform::Notification &n) { GotUploadResponse(n); }, this);
    observers_ << center.addObserver(
        SharingNames::uploadProgress(stamp), item,
        [this](const platform::Notification &n) { PercentageUploaded(n); }, this);
    // A broken connection or an unreadable answer ends the row as well.
    observers_ << center.addObserver(
        SharingNames::uploadFailed(stamp), item,
        [this](const platform::Notification &n) { GotUploadResponse(n); }, this);
    item->iAttachmentPostingStatus = 0;
    uploader_ = manager()->UploadItem_TimeStamp(item, stamp);
  }
  if (item->iAttachmentPostingStatus != 0) {
    iFileStatus->show();
    iWaitIndicatorView->HideIndicator();
  } else {
    iWaitIndicatorView->raise();
    iWaitIndicatorView->ShowIndicatorWithText(true);
    iWaitIndicatorView->SetColor(Qt::black);
  }
  Q_EMIT stateChanged();
}

void ComposeAttachmentCell::PercentageUploaded(const platform::Notification &n) {
  // The key has to match the sender's spelling exactly; a notification without it is ignored.
  if (!iFileAttachmentWrapper || !n.userInfo.contains(QStringLiteral("UPLOADNG_PERCENT")))
    return;
  iFileAttachmentWrapper->iAttachmentPostingStatus = 0;
  iWaitIndicatorView->SetText(
      QString::number(int(n.userInfo.value(QStringLiteral("UPLOADNG_PERCENT")).toFloat())));
}

void ComposeAttachmentCell::GotUploadResponse(const platform::Notification &n) {
  // The first answer ends the watch, so a later notification for the same stamp cannot change the
  // finished row.
  stopObserving();
  FileAttachmentWrapper *item = iFileAttachmentWrapper;
  if (!item)
    return;
  const bool success = n.userInfo.value(QStringLiteral("success")).toBool();
  const QVariant dictionary = n.userInfo.value(QStringLiteral("UPLOADING_RESPONSE_DICTIONARY"));
  const bool isResult = n.name == SharingNames::uploadResult(item->iTimeStamp);
  // Success needs all three: the result notification, its flag and a map with the answer. A
  // success flag without a map is handled as a failure.
  if (isResult && success && dictionary.typeId() == QMetaType::QVariantMap) {
    uploader_.clear(); // the manager drops a successful uploader itself
    item->iAttachmentPostingStatus = 2;
    item->iAttachmentID = dictionary.toMap().value(QStringLiteral("FILE_ATTACH_ID")).toLongLong();
    iFileStatus->setText(QStringLiteral("Attached"));
    iFileStatus->setToolTip(QString());
    iFileStatus->setIcon(
        QIcon(FileTypeIcons::named(QStringLiteral("compose_attachement_complete"), QSize(18, 18))));
    iFileStatus->show();
    iWaitIndicatorView->HideIndicator();
    update();
    Q_EMIT uploaded(item->iAttachmentID);
    Q_EMIT stateChanged();
    return;
  }
  // Only the failure path removes the uploader by hand, which must be done before uploader_ loses
  // track of it.
  if (AttachUploader *u = uploader_.data())
    manager()->removeRequest(u);
  uploader_.clear();
  QString reason = n.userInfo.value(QStringLiteral("message")).toString();
  // A result without the success flag and without a message is put down to the session; a failure
  // notification, or a result flagged successful but lacking its map, gets the general text.
  if (reason.isEmpty())
    reason = isResult && !success ? QStringLiteral("Your session has expired.")
                                  : QStringLiteral("The upload failed.");
  failed(reason);
}

// Needs a bound item, as the status is written without a null test; GotUploadResponse has checked
// it.
void ComposeAttachmentCell::failed(const QString &reason) {
  iFileAttachmentWrapper->iAttachmentPostingStatus = 3;
  iFileStatus->setText(QStringLiteral("Failed"));
  iFileStatus->setToolTip(reason);
  iFileStatus->setIcon(
      QIcon(FileTypeIcons::named(QStringLiteral("compose_attachement_failed"), QSize(18, 18))));
  // Made at the first failure and removed by the retry, so a failed attempt ends with one button.
  if (!iRetryUpload) {
    iRetryUpload = new QPushButton(this);
    iRetryUpload->setObjectName(QStringLiteral("iRetryUpload"));
    iRetryUpload->setFlat(true);
    iRetryUpload->setFocusPolicy(Qt::NoFocus);
    iRetryUpload->setToolTip(QStringLiteral("Try again"));
    iRetryUpload->setIcon(
        QIcon(FileTypeIcons::named(QStringLiteral("compose_attachement_retry"), QSize(18, 18))));
    iRetryUpload->setIconSize(QSize(18, 18));
    connect(iRetryUpload, &QPushButton::clicked, this,
            &ComposeAttachmentCell::retryUploadAttachment);
  }
  iFileStatus->show();
  placeRetry();
  iRetryUpload->show();
  iWaitIndicatorView->HideIndicator();
  update();
  Q_EMIT stateChanged();
}

void ComposeAttachmentCell::placeRetry() {
  if (!iRetryUpload)
    return;
  const QRect status = iFileStatus->geometry();
  // With the status button at x 300 in a row 44 high, this gives x 262 and y 8.
  iRetryUpload->setGeometry(status.x() - 10 - 28, (height() - 28) / 2, 28, 28);
}

void ComposeAttachmentCell::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  placeRetry();
}

void ComposeAttachmentCell::retryUploadAttachment() {
  if (!iFileAttachmentWrapper || iFileAttachmentWrapper->iAttachmentPostingStatus != 3)
    return;
  delete iRetryUpload;
  iRetryUpload = nullptr;
  // -1 is what makes SetData register observers and upload; with 3 it would only show the status.
  iFileAttachmentWrapper->iAttachmentPostingStatus = -1;
  SetData(iFileAttachmentWrapper); // uploads it anew under the same time stamp
}

void ComposeAttachmentCell::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), QColor(235, 235, 235));
  p.setPen(QColor(184, 184, 184));
  // The line takes the lowest pixel row, which the layout's bottom margin of 5 leaves free.
  p.drawLine(0, height() - 1, width(), height() - 1);
}
