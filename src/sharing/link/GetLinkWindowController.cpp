/*
 * Shows the page link, direct link and embed code of an uploaded file and copies each of them on
 * request. Filling the window checks the links with LinkRules, blanks those that are not https and
 * gathers the reasons in a note. The three copy methods share one path, which writes to the
 * pasteboard and shows a confirmation that a single timer hides again. Closing takes two passes,
 * because the application object has to let go of the window first.
 */
#include "sharing/link/GetLinkWindowController.h"

#include "appcore/AppDelegate.h"
#include "platform/Pasteboard.h"
#include "sharing/link/LinkRules.h"
#include "ui/FixedGround.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *infoIcon(QWidget *parent, const QString &tip) {
  auto *l = new QLabel(QStringLiteral("i"), parent);
  l->setToolTip(tip);
  l->setAlignment(Qt::AlignCenter);
  l->setFixedSize(15, 15);
  l->setStyleSheet(QStringLiteral("color: rgb(95,95,95); border: 1px solid rgb(150,150,150); "
                                  "border-radius: 7px; font-size: 10px; font-weight: bold;"));
  return l;
}

QPlainTextEdit *linkView(QWidget *parent, const QString &name, int lines) {
  auto *v = new QPlainTextEdit(parent);
  v->setObjectName(name);
  // One line gives 32 pixels and four lines give 92; the 12 leaves room for the frame and margins.
  v->setFixedHeight(lines * 20 + 12);
  v->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  return v;
}

} // namespace

GetLinkWindowController::GetLinkWindowController(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("GetLinkWindowController"));
  setWindowTitle(tr("Link and Embed Code"));
  // A plain QWidget subclass paints a style sheet background only with this attribute set.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#GetLinkWindowController { background: white; }"));
  ui::holdGround(this, Qt::white);
  resize(520, 350);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  titleLabel = new QLabel(this);
  titleLabel->setWordWrap(true);
  titleLabel->setObjectName(QStringLiteral("titleLabel"));
  layout->addWidget(titleLabel);

  auto *grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  // Each entry takes two grid rows, a caption above a text with its button: entry 2 uses rows 4
  // and 5. The label and view come in as references to the member pointers, so the call also sets
  // the outlets.
  const auto row = [&](int r, const QString &caption, QLabel *&info, const QString &tip,
                       QPlainTextEdit *&view, const QString &name, int lines,
                       void (GetLinkWindowController::*copy)()) {
    auto *label = new QLabel(caption, this);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    info = infoIcon(this, tip);
    auto *head = new QHBoxLayout;
    head->addWidget(label);
    head->addWidget(info);
    head->addStretch();
    grid->addLayout(head, r * 2, 0, 1, 2);
    view = linkView(this, name, lines);
    grid->addWidget(view, r * 2 + 1, 0);
    auto *button = new QPushButton(tr("Copy"), this);
    button->setObjectName(name + QStringLiteral("Copy"));
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgb(232,78,19); color: white; "
                                         "border-radius: 4px; padding: 5px 14px; }"));
    connect(button, &QPushButton::clicked, this, copy);
    grid->addWidget(button, r * 2 + 1, 1, Qt::AlignTop);
  };
  row(0, tr("Page link"), publicInfoImage, tr("Link to public page of the file."), pageLinkTextView,
      QStringLiteral("pageLink"), 1, &GetLinkWindowController::copyPublicUrl);
  row(1, tr("Direct link"), directInfoImage, tr("Direct link to file."), directLinkTextView,
      QStringLiteral("directLink"), 1, &GetLinkWindowController::copyDirectLink);
  row(2, tr("Embed code"), embedInfoImage, tr("Use this code integrate this file on your webpage."),
      embedLinkTextView, QStringLiteral("embedLink"), 4, &GetLinkWindowController::copyEmbedLink);
  layout->addLayout(grid);
  noteLabel = new QLabel(this);
  noteLabel->setWordWrap(true);
  noteLabel->setStyleSheet(QStringLiteral("color: rgb(180,40,20);"));
  noteLabel->hide();
  layout->addWidget(noteLabel);
  layout->addStretch();

  // The confirmation belongs to no layout, since it floats over the other widgets; placePopover
  // sizes and positions it by hand.
  popover = new QLabel(tr("Copied to clipboard"), this);
  popover->setAlignment(Qt::AlignCenter);
  popover->setStyleSheet(QStringLiteral("background: rgb(232,78,19); color: white; "
                                        "border-radius: 6px; padding: 6px 14px;"));
  popover->adjustSize();
  popover->hide();
  popoverTimer_ = new QTimer(this);
  popoverTimer_->setSingleShot(true);
  popoverTimer_->setInterval(1000);
  connect(popoverTimer_, &QTimer::timeout, this, &GetLinkWindowController::closePopover);
}

// Every text is set on each call, so a second dictionary leaves nothing of the first behind. A
// missing page link gives an empty text without a note; a present one that is not https gives
// both.
void GetLinkWindowController::fillTextViewsWithDictionary(const QVariantMap &d) {
  QStringList notes;
  const QString page = d.value(QStringLiteral("publicUrl")).toString();
  pageLinkTextView->setPlainText(LinkRules::isHttpsLink(page) ? page : QString());
  if (!page.isEmpty() && !LinkRules::isHttpsLink(page))
    notes << tr("The page link is not a secure (https) address and is not shown.");
  const QString direct = d.value(QStringLiteral("STORAGE_URL")).toString();
  directLinkTextView->setPlainText(LinkRules::isHttpsLink(direct) ? direct : QString());
  const LinkRules::EmbedCode embed = LinkRules::embedCode(d);
  embedLinkTextView->setPlainText(embed.code);
  // A refused direct link is explained through the embed error. When there is no direct link at
  // all, the note is left out.
  if (!embed.error.isEmpty() && !direct.isEmpty())
    notes << tr("No embed code: %1").arg(embed.error);
  titleLabel->setText(
      embed.isImage
          ? tr("The image has been successfully uploaded to Korvel. You can access it online "
               "using the the following link.")
          : tr("The video has been successfully uploaded to Korvel. You can access it online "
               "using the the following link."));
  noteLabel->setText(notes.join(QLatin1Char('\n')));
  noteLabel->setVisible(!notes.isEmpty());
}

// Copies what the view holds at that moment, not the dictionary's value.
void GetLinkWindowController::copyText(QPlainTextEdit *view) {
  platform::Pasteboard::general().writeItems(
      {{QStringLiteral("text/plain"), view->toPlainText().toUtf8()}});
  placePopover();
  popover->show();
  popover->raise();
  // Starting a running timer restarts it, so a second copy keeps the confirmation up for a full
  // second more.
  popoverTimer_->start();
}

void GetLinkWindowController::copyPublicUrl() {
  copyText(pageLinkTextView);
}
void GetLinkWindowController::copyDirectLink() {
  copyText(directLinkTextView);
}
void GetLinkWindowController::copyEmbedLink() {
  copyText(embedLinkTextView);
}

void GetLinkWindowController::closePopover() {
  popoverTimer_->stop();
  popover->hide();
}

bool GetLinkWindowController::isPopoverShown() const {
  // Asks whether the label was hidden explicitly; isVisible would also be false while the window
  // itself is not on screen.
  return !popover->isHidden();
}

void GetLinkWindowController::placePopover() {
  popover->adjustSize();
  // Centred, 8 pixels above the bottom edge: in a window 520 wide, a label of 140 starts at 190.
  popover->move((width() - popover->width()) / 2, height() - popover->height() - 8);
}

// The resize in the constructor sends no event until the window is shown, so the popover exists by
// the time this runs.
void GetLinkWindowController::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  placePopover();
}

void GetLinkWindowController::closeThisWindow() {
  AppDelegate::getAppDelegate()->dismissGetEmbedLinkWindow();
}

void GetLinkWindowController::closeEvent(QCloseEvent *event) {
  // The close button goes through the application object, which releases
  // the window; its own close then passes.
  if (!closing_) {
    // Set before the dismissal, so that the close it leads to skips this branch; otherwise each
    // close would be put off again.
    closing_ = true;
    if (AppDelegate::getAppDelegate()->window(HubWindow::GetLink) == this) {
      event->ignore();
      // Waits for the event loop, so the window is not released inside its own close event. With
      // this window as context, the call is dropped if the window is destroyed first.
      QTimer::singleShot(0, this, &GetLinkWindowController::closeThisWindow);
      return;
    }
  }
  QWidget::closeEvent(event);
}
