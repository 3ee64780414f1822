/*
 * Shows overall upload progress in a small tool window that switches between two faces.
 * startUpload and finishedUpload toggle the same five child widgets in opposite ways, and the
 * constructor ends with startUpload so that a new window begins in the uploading face.
 * showProgress updates the texts and the bar without touching visibility. Button clicks and
 * attempts to close leave as signals for the owner to act on.
 */
#include "sharing/share/ShareFileMinimizeWindow.h"

#include "ui/IABarIndicator.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

ShareFileMinimizeWindow::ShareFileMinimizeWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("ShareFileMinimizeWindow"));
  setWindowTitle(QStringLiteral("Sharing files"));
  setFixedSize(300, 96);

  uploadsLabel = new QLabel(this);
  uploadsLabel->setObjectName(QStringLiteral("uploadsLabel"));
  sizeLabel = new QLabel(this);
  sizeLabel->setObjectName(QStringLiteral("sizeLabel"));
  sizeLabel->setStyleSheet(QStringLiteral("color: grey;"));
  uploadCompleteLabel = new QLabel(QStringLiteral("Upload complete"), this);
  uploadCompleteLabel->setObjectName(QStringLiteral("uploadCompleteLabel"));
  indicator = new IABarIndicator(this);
  indicator->setObjectName(QStringLiteral("indicator"));
  indicator->setFixedHeight(14);
  iCopyButton = new QPushButton(QStringLiteral("Copy all links"), this);
  iCopyButton->setObjectName(QStringLiteral("iCopyButton"));
  detailButton = new QPushButton(QStringLiteral("Show list"), this);
  detailButton->setObjectName(QStringLiteral("detailButton"));
  // Clicks are forwarded signal to signal, since this window keeps neither the links nor a pointer
  // to the share window.
  connect(iCopyButton, &QPushButton::clicked, this, &ShareFileMinimizeWindow::copyLinkToClipboard);
  connect(detailButton, &QPushButton::clicked, this, &ShareFileMinimizeWindow::openDetailView);

  auto *top = new QHBoxLayout;
  top->addWidget(uploadsLabel, 1);
  top->addWidget(uploadCompleteLabel, 1);
  top->addWidget(sizeLabel);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(detailButton);
  buttons->addWidget(iCopyButton);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->addLayout(top);
  layout->addWidget(indicator);
  layout->addLayout(buttons);
  startUpload();
}

void ShareFileMinimizeWindow::startUpload() {
  indicator->show();
  uploadsLabel->show();
  sizeLabel->show();
  iCopyButton->hide();
  uploadCompleteLabel->hide();
}

void ShareFileMinimizeWindow::finishedUpload() {
  indicator->hide();
  uploadsLabel->hide();
  sizeLabel->hide();
  iCopyButton->show();
  uploadCompleteLabel->show();
}

// Values set while the finished face is up stay unseen until startUpload shows these widgets
// again.
void ShareFileMinimizeWindow::showProgress(const QString &uploads, const QString &size,
                                           float fraction) {
  uploadsLabel->setText(uploads);
  sizeLabel->setText(size);
  indicator->setProgressValue(fraction);
}

void ShareFileMinimizeWindow::paintEvent(QPaintEvent *) {
  QPainter(this).fillRect(rect(), Qt::white);
}

void ShareFileMinimizeWindow::closeEvent(QCloseEvent *event) {
  // Ignoring the event keeps the window open. A close() called from code is refused in the same
  // way, so the owner has to use hide() to put the window away.
  event->ignore();
  Q_EMIT openDetailView();
}
