/*
 * Builds the small notice about an uploaded capture and handles its two buttons. The text is put
 * in from outside through SetInfoString(), while the link is not stored here but read from the
 * application object at the moment of the click. Both buttons end by asking the application object
 * to dismiss the notice, so the window does not close itself.
 */
#include "sharing/upload/UploadConfirmWindow.h"

#include "appcore/AppDelegate.h"
#include "platform/NamedImages.h"
#include "sharing/link/LinkRules.h"
#include "ui/FixedGround.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

UploadConfirmWindow::UploadConfirmWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("UploadConfirmWindow"));
  setWindowTitle(QStringLiteral("Korvel"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#UploadConfirmWindow { background: white; }"));
  ui::holdGround(this, Qt::white); // white in both appearances: dark words on it
  // With the width fixed and the text wrapped, a longer message can only make the window taller.
  setFixedWidth(380);

  iImageView = new QLabel(this);
  iImageView->setPixmap(platform::namedIcon(QStringLiteral("error_message")).pixmap(48, 48));
  iInfoLabel = new QLabel(this);
  iInfoLabel->setWordWrap(true);
  iOpenLink = new QPushButton(tr("Open your dromly capture"), this);
  iOpenLink->setFlat(true);
  iOpenLink->setCursor(Qt::PointingHandCursor);
  iOpenLink->setStyleSheet(QStringLiteral("QPushButton { border: none; font-size: 16px; color: "
                                          "rgb(236,43,94); text-decoration: underline; }"));
  iOkButton = new QPushButton(tr("OK"), this);
  iOkButton->setDefault(true);

  auto *top = new QHBoxLayout;
  top->addWidget(iImageView, 0, Qt::AlignTop);
  top->addWidget(iInfoLabel, 1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 16, 18, 14);
  layout->addLayout(top);
  layout->addWidget(iOpenLink, 0, Qt::AlignHCenter);
  layout->addWidget(iOkButton, 0, Qt::AlignRight);

  connect(iOkButton, &QPushButton::clicked, this, &UploadConfirmWindow::OKSelected);
  connect(iOpenLink, &QPushButton::clicked, this, &UploadConfirmWindow::OpenLink);
}

void UploadConfirmWindow::SetInfoString(const QString &text) {
  iInfoLabel->setText(text);
  // The height has to be worked out again for each text, or a longer one would be cut off at the
  // previous size.
  adjustSize();
}

QString UploadConfirmWindow::infoString() const {
  return iInfoLabel->text();
}

void UploadConfirmWindow::OKSelected() {
  AppDelegate::getAppDelegate()->DismissUploadConfirmWindow();
}

void UploadConfirmWindow::OpenLink() {
  AppDelegate *app = AppDelegate::getAppDelegate();
  // A link that does not pass httpsUrl() opens no browser, yet the notice is dismissed all the
  // same. The link is read before the dismissal, while the notice is still up.
  const QUrl url = LinkRules::httpsUrl(app->GetCurrentLink());
  if (url.isValid())
    QDesktopServices::openUrl(url);
  app->DismissUploadConfirmWindow();
}
