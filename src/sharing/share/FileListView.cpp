/*
 * Shows one upload as a row widget and turns clicks on its single button into requests for the
 * owner. SetData copies the row's id and link, refreshes the picture, texts and bar, and picks the
 * button's role through setRole. cancelButtonClicked later acts on that stored role, so what the
 * button shows and what a click does stay in step. The widget changes nothing in the queue: it
 * emits the row id, and the outcome appears with the next SetData.
 */
#include "sharing/share/FileListView.h"

#include "platform/Pasteboard.h"
#include "sharing/share/FileTypeIcons.h"
#include "ui/FontManager.h"
#include "ui/IABarIndicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr QSize kPicture(32, 32);

QIcon glyphIcon(const QString &glyph, const QColor &color) {
  const QImage image = FontManager::icon(glyph, color, QSizeF(18, 18));
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace

// The MB branch needs strictly more than 1024 KB, so 1048576 bytes gives "1024KB" while one byte
// more gives "2MB", because ceil lifts any remainder to the next whole unit. Zero bytes gives
// "0KB".
QString FileListView::sizeText(double bytes) {
  if (bytes / 1024.0 > 1024.0)
    return QString::asprintf("%.0fMB", std::ceil(bytes / 1048576.0));
  return QString::asprintf("%.0fKB", std::ceil(bytes / 1024.0));
}

FileListView::FileListView(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FileListView"));
  setFixedHeight(kRowHeight);
  setAutoFillBackground(false);

  fileImage = new QLabel(this);
  fileImage->setObjectName(QStringLiteral("fileImage"));
  fileImage->setFixedSize(kPicture);
  fileImage->setAlignment(Qt::AlignCenter);

  fileName = new QLabel(this);
  fileName->setObjectName(QStringLiteral("fileName"));
  // With QLabel's default AutoText a file name containing tags could be drawn as rich text;
  // PlainText shows it letter for letter.
  fileName->setTextFormat(Qt::PlainText);
  fileName->setStyleSheet(QStringLiteral("color: black;"));
  fileName->setMinimumWidth(60);
  // Ignored keeps the text's width out of the layout's size hint, so a long name cannot push the
  // bar and button out of the row; the stretch of 1 below gives the labels what is left.
  fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  fileSize = new QLabel(this);
  fileSize->setObjectName(QStringLiteral("fileSize"));
  fileSize->setTextFormat(Qt::PlainText);
  fileSize->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QFont small = fileSize->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  fileSize->setFont(small);

  indicator = new IABarIndicator(this);
  indicator->setObjectName(QStringLiteral("indicator"));
  indicator->setFixedSize(150, 18);
  indicator->setIsTextNeeded(true);

  closeButton = new QPushButton(this);
  closeButton->setObjectName(QStringLiteral("closeButton"));
  closeButton->setFlat(true);
  closeButton->setFixedSize(28, 28);
  closeButton->setIconSize(QSize(18, 18));
  closeButton->setCursor(Qt::PointingHandCursor);
  connect(closeButton, &QPushButton::clicked, this, &FileListView::cancelButtonClicked);

  auto *texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(1);
  texts->addWidget(fileName);
  texts->addWidget(fileSize);

  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 4, 8, 4);
  layout->setSpacing(10);
  layout->addWidget(fileImage);
  layout->addLayout(texts, 1);
  layout->addWidget(indicator, 0, Qt::AlignVCenter);
  layout->addWidget(closeButton, 0, Qt::AlignVCenter);
}

void FileListView::SetData(const ShareUploadQueue::Row &row) {
  using State = ShareUploadQueue::State;
  rowId_ = row.id;
  publicUrl_ = row.publicUrl;
  const FileAttachmentWrapper &item = *row.item;
  fileName->setText(item.iFileName);
  fileName->setToolTip(item.iFileName);

  // The picture is loaded when the widget shows another row, or when the last try gave nothing and
  // packing is over. Once a pixmap is there, progress updates of the same row reuse it instead of
  // decoding the file again.
  if (imageOf_ != row.id || (fileImage->pixmap().isNull() && !row.packing)) {
    const QImage picture = FileTypeIcons::rowImage(item, kPicture);
    fileImage->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
    imageOf_ = row.id;
  }

  const State state = row.state();
  QString detail =
      state == State::Packing ? QStringLiteral("Zipping the folder...") : sizeText(item.iFileSize);
  QString colour = QStringLiteral("color: grey;");
  // The test is on the text and not on the state, because an Uploaded row whose answer had no
  // usable link carries a note here too.
  if (!row.failure.isEmpty()) {
    detail += QStringLiteral(" \u2013 ") + row.failure;
    colour = QStringLiteral("color: rgb(179, 38, 30);");
  }
  fileSize->setText(detail);
  fileSize->setToolTip(row.failure);
  fileSize->setStyleSheet(colour);

  indicator->setTextToBeDrawn(QString());
  switch (state) {
  case State::Packing:
  case State::Waiting:
    indicator->setIAttachmentPostingStatus(0);
    indicator->setProgressValue(0);
    setRole(ButtonRole::Remove);
    break;
  case State::Uploading:
    indicator->setIAttachmentPostingStatus(0);
    indicator->setProgressValue(row.progress);
    setRole(row.progress > 0 ? ButtonRole::Hidden : ButtonRole::Remove);
    break;
  case State::Uploaded:
    // Without a link the full bar says "Failed".
    indicator->setIAttachmentPostingStatus(row.publicUrl.isEmpty() ? 1 : 0);
    indicator->setProgressValue(1);
    setRole(row.publicUrl.isEmpty() ? ButtonRole::Hidden : ButtonRole::CopyLink);
    break;
  case State::Failed:
    indicator->setIAttachmentPostingStatus(1);
    indicator->setProgressValue(1);
    // ShareUploadQueue::retry ignores a row without a storage path, so such a row gets Remove in
    // place of a button that would do nothing.
    setRole(item.iFileStoragePath.isEmpty() ? ButtonRole::Remove : ButtonRole::Retry);
    break;
  }
}

void FileListView::setRole(ButtonRole role) {
  role_ = role;
  // Hidden leaves the old icon and tooltip on the button; the next visible role replaces both.
  closeButton->setVisible(role != ButtonRole::Hidden);
  switch (role) {
  case ButtonRole::Remove:
    closeButton->setIcon(glyphIcon(QStringLiteral("fas fa-times-circle"), QColor(150, 150, 150)));
    closeButton->setToolTip(QStringLiteral("Remove"));
    break;
  case ButtonRole::CopyLink:
    closeButton->setIcon(QIcon(FileTypeIcons::named(QStringLiteral("linkUpload"), QSize(18, 18))));
    closeButton->setToolTip(QStringLiteral("Copy to pasteboard"));
    break;
  case ButtonRole::Retry:
    closeButton->setIcon(glyphIcon(QStringLiteral("fas fa-sync"), QColor(232, 78, 19)));
    closeButton->setToolTip(QStringLiteral("Try again"));
    break;
  case ButtonRole::Hidden:
    break;
  }
}

void FileListView::cancelButtonClicked() {
  switch (role_) {
  case ButtonRole::CopyLink:
    platform::Pasteboard::general().writeItems(
        {{QStringLiteral("text/plain"), publicUrl_.toUtf8()}});
    Q_EMIT linkCopied();
    break;
  case ButtonRole::Retry:
    Q_EMIT retryRequested(rowId_);
    break;
  case ButtonRole::Remove:
    Q_EMIT removeRequested(rowId_);
    break;
  case ButtonRole::Hidden:
    break;
  }
}

void FileListView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // The background is painted here since auto-fill is off. The separator takes the last pixel row,
  // y = 44 at the fixed height of 45.
  p.fillRect(rect(), Qt::white);
  p.setPen(QColor(225, 225, 225));
  p.drawLine(0, height() - 1, width(), height() - 1);
}
