/*
 * Lays out the compose window and decides when its content may be shared. Text, token and upload
 * changes all lead to updateShareButton, which asks canShare; a click on Share builds the post,
 * locks the controls and hands it to FeedPoster, and the response notification unlocks them. Team
 * posts depend on a team list that arrives by notification and feeds both the token suggestions
 * and the ids in the post. Child widgets are placed by hand in placeParts, with a header that
 * grows as tokens wrap onto more lines.
 */
#include "sharing/compose/ComposeView.h"

#include "sharing/SharingNames.h"
#include "sharing/compose/ComposePost.h"
#include "sharing/compose/ComposeStatusView.h"
#include "sharing/compose/FeedPost.h"
#include "sharing/compose/SubClassTokenField.h"
#include "sharing/share/FileTypeIcons.h"
#include "ui/CustomActivityIndicator.h"
#include "ui/FixedGround.h"
#include "ui/WaitIndicatorView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// Used by both headerLayoutFor and placeParts, so that their heights agree.
constexpr int kBottomBar = 60;
// Split evenly above and below the token area: a header of 40 leaves it 34 high, starting at 3.
constexpr int kHeaderInset = 6;

QIcon namedIcon(const char *name) {
  return QIcon(FileTypeIcons::named(QString::fromLatin1(name), QSize(20, 20)));
}

} // namespace

ComposeView::ComposeView(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ComposeView"));
  ui::holdGroundInk(this, Qt::white); // drawn white in both appearances

  iHeaderView = new QWidget(this);
  iHeaderView->setObjectName(QStringLiteral("iHeaderView"));
  iComposeType = new QComboBox(iHeaderView);
  iComposeType->setObjectName(QStringLiteral("iComposeType"));
  // The item data are the ComposePost::Type values; SetComposeType_ForID finds the item by them,
  // and ChangeComposeType reads them back.
  iComposeType->addItem(QStringLiteral("Status"), 0);
  iComposeType->addItem(QStringLiteral("Team post"), 1);
  iCoworkerList = new QComboBox(iHeaderView);
  iCoworkerList->setObjectName(QStringLiteral("iCoworkerList"));
  iCoworkerList->hide();
  iAskQuestionTo = new QComboBox(iHeaderView);
  iAskQuestionTo->setObjectName(QStringLiteral("iAskQuestionTo"));
  iAskQuestionTo->hide();
  iScrollView = new QScrollArea(iHeaderView);
  iScrollView->setObjectName(QStringLiteral("iScrollView"));
  iScrollView->setWidgetResizable(true);
  iScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  iScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  iScrollView->verticalScrollBar()->setSingleStep(1);
  iScrollView->setStyleSheet(QStringLiteral("QScrollArea { border: 1px solid lightgrey; }"));
  iTokenField = new SubClassTokenField;
  // The names are looked up at the time of typing, so a team list that arrives later needs no new
  // callback.
  iTokenField->setCompletions([this](const QString &text) { return completionsForText(text); });
  // The field was created without a parent; the scroll area takes ownership of it here.
  iScrollView->setWidget(iTokenField);
  iScrollView->hide();

  iStatusContentView = new QWidget(this);
  iStatusContentView->setObjectName(QStringLiteral("iStatusContentView"));
  statusView = new ComposeStatusView(iStatusContentView);
  auto *content = new QVBoxLayout(iStatusContentView);
  content->setContentsMargins(10, 0, 10, 0);
  content->addWidget(statusView);

  bottomBar_ = new QWidget(this);
  iAttachmentBtn =
      new QPushButton(namedIcon("compose_attachment"), QStringLiteral("Attach"), bottomBar_);
  iAttachmentBtn->setObjectName(QStringLiteral("iAttachmentBtn"));
  iSelectGroup = new QPushButton(namedIcon("all_team_members"), QString(), bottomBar_);
  iSelectGroup->setObjectName(QStringLiteral("iSelectGroup"));
  iSelectGroup->setToolTip(QStringLiteral("All Team Members"));
  iSelectGroup->setStyleSheet(QStringLiteral(
      "QPushButton { border: 1px solid lightgrey; border-radius: 5px; padding: 4px 8px; }"));
  iSelectGroup->hide();
  iIndicatorView = new WaitIndicatorView(bottomBar_);
  iIndicatorView->setFixedSize(30, 30);
  iShareBtn = new QPushButton(namedIcon("compose_share"), QStringLiteral("Share"), bottomBar_);
  iShareBtn->setObjectName(QStringLiteral("iShareBtn"));
  iShareBtn->setDefault(true);
  auto *bottom = new QHBoxLayout(bottomBar_);
  bottom->setContentsMargins(10, 10, 10, 14);
  bottom->addWidget(iAttachmentBtn);
  bottom->addWidget(iSelectGroup);
  bottom->addStretch(1);
  bottom->addWidget(iIndicatorView);
  bottom->addWidget(iShareBtn);
  iIndicatorView->HideIndicator();

  // The activated signal comes only from the user's choice. SetComposeType_ForID sets the index
  // itself, and currentIndexChanged would make it call itself again.
  connect(iComposeType, qOverload<int>(&QComboBox::activated), this,
          [this](int) { ChangeComposeType(); });
  connect(iShareBtn, &QPushButton::clicked, this, &ComposeView::ShareComposeStatus);
  connect(iSelectGroup, &QPushButton::clicked, this, &ComposeView::SelectGroup);
  connect(iAttachmentBtn, &QPushButton::clicked, this, &ComposeView::AttachmetnSelected);
  connect(iTokenField, &SubClassTokenField::textChanged, this, [this] {
    updateShareButton();
    ResetTokenFieldFrame();
  });
  connect(iTokenField, &SubClassTokenField::editingCommand, this,
          &ComposeView::ResetTokenFieldFrame);
  connect(statusView, &ComposeStatusView::contentChanged, this, &ComposeView::updateShareButton);

  // The team item is offered once a list of teams has arrived.
  if (auto *model = qobject_cast<QStandardItemModel *>(iComposeType->model()))
    model->item(1)->setEnabled(false);
  auto &center = platform::NotificationCenter::defaultCenter();
  // This token is kept so that the observer can be dropped after the first answer. The post
  // observer below stays until the destructor removes everything registered for this view.
  teamsToken_ = center.addObserver(
      SharingNames::teamColleaguesResponse(), nullptr,
      [this](const platform::Notification &n) { GotTeamsColleaguesResponse(n); }, this);
  center.addObserver(
      SharingNames::feedPostResponse(), nullptr,
      [this](const platform::Notification &n) { GotComposeFeedRespomse(n); }, this);
  updateShareButton();
}

ComposeView::~ComposeView() {
  // The callbacks capture this view, so they must be gone before it is.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void ComposeView::setIAttachmentImage(const QImage &image) {
  statusView->setIAttachmentImage(image);
}

// ------------------------------------------------------------- post type

void ComposeView::SetComposeType_ForID(int type, const QString &teamId) {
  // A change of type starts afresh: tokens, typed text and suggestions are cleared and visibility
  // returns to all team members. The message and attachments stay.
  iTokenField->setTokens({});
  iTokenField->setText(QString());
  GroupActionSelected(0);
  iInviteArray.clear();
  const int index = iComposeType->findData(type);
  // A type without an item leaves the box as it was, but is still stored below; canShare then
  // refuses it.
  if (index >= 0)
    iComposeType->setCurrentIndex(index);
  iCurrentComposeType = type;
  iAskQuestionToAll = true;
  iTeamId = teamId;
  if (type == ComposePost::TeamPost) {
    iTokenField->setPlaceholderText(QStringLiteral("Start typing the team name"));
    for (const QVariant &entry : std::as_const(iMasterUserAndTeamList))
      iInviteArray << entry.toMap().value(QStringLiteral("name")).toString();
    // With no team names loaded the token area isn't brought up. Sharing a team post stays
    // impossible then, since canShare asks for at least one token.
    if (!iInviteArray.isEmpty()) {
      iAskQuestionTo->hide();
      iCoworkerList->hide();
      iSelectGroup->show();
      iScrollView->show();
    }
  } else if (type == ComposePost::StatusPost) {
    iAskQuestionTo->hide();
    iSelectGroup->hide();
    iScrollView->hide();
    iCoworkerList->hide();
  }
  // Must follow the show and hide calls, because the header's height depends on whether the token
  // area is hidden.
  placeParts();
  updateShareButton();
}

void ComposeView::ChangeComposeType() {
  SetComposeType_ForID(iComposeType->currentData().toInt(), QStringLiteral("-1"));
}

void ComposeView::GotTeamsColleaguesResponse(const platform::Notification &n) {
  // Only the first answer is used, even a failed one. The exchange leaves 0 behind, so the old
  // token can't be used again.
  platform::NotificationCenter::defaultCenter().removeObserver(std::exchange(teamsToken_, 0));
  // A failed answer, or one without a list, leaves the stored list untouched; the team item is
  // then enabled only if that list has entries.
  if (n.userInfo.value(QStringLiteral("success")).toBool() &&
      n.userInfo.contains(QStringLiteral("user_list")))
    iMasterUserAndTeamList = n.userInfo.value(QStringLiteral("user_list")).toList();
  if (auto *model = qobject_cast<QStandardItemModel *>(iComposeType->model()))
    model->item(1)->setEnabled(!iMasterUserAndTeamList.isEmpty());
}

QStringList ComposeView::completionsForText(const QString &text) const {
  return ComposePost::completions(iInviteArray, text);
}

// ------------------------------------------------------------ visibility

void ComposeView::SelectGroup() {
  // The menu is built on first use and kept. Its marks are set again at every opening, because a
  // checkable action flips itself when clicked: choosing the current entry would otherwise leave
  // it unchecked.
  if (!iGroupAction) {
    iGroupAction = new QMenu(this);
    iAllGroupMembers =
        iGroupAction->addAction(namedIcon("all_team_members"), QStringLiteral("All Team Members"));
    iNetworkUser =
        iGroupAction->addAction(namedIcon("team_members"), QStringLiteral("Network Users Only"));
    for (QAction *a : {iAllGroupMembers, iNetworkUser})
      a->setCheckable(true);
    connect(iAllGroupMembers, &QAction::triggered, this, [this] { GroupActionSelected(0); });
    connect(iNetworkUser, &QAction::triggered, this, [this] { GroupActionSelected(1); });
  }
  iAllGroupMembers->setChecked(iSendToAllMembers);
  iNetworkUser->setChecked(!iSendToAllMembers);
  iGroupAction->popup(iSelectGroup->mapToGlobal(QPoint(0, iSelectGroup->height())));
}

void ComposeView::GroupActionSelected(int tag) {
  // Any tag but 1 means all team members. The flag becomes the post's visibility, and the button
  // shows the choice by icon and tooltip.
  iSendToAllMembers = tag != 1;
  iSelectGroup->setToolTip(iSendToAllMembers ? QStringLiteral("All Team Members")
                                             : QStringLiteral("Network Users Only"));
  iSelectGroup->setIcon(iSendToAllMembers ? namedIcon("all_team_members")
                                          : namedIcon("team_members"));
}

// ----------------------------------------------------------------- share

QVariantMap ComposeView::postDictionary() const {
  return ComposePost::build(iCurrentComposeType, statusView->FeedMessageBody(),
                            statusView->AttachmentIDList(), iTokenField->tokens(),
                            iMasterUserAndTeamList, iSendToAllMembers);
}

bool ComposeView::canShare() const {
  // While a post is under way this also keeps text or upload changes from turning the button back
  // on.
  if (sharing_ || statusView->hasUploadsRunning())
    return false; // an attachment still uploading would be missing from the post
  // A message of blanks alone doesn't count, but one finished attachment is enough without any
  // text.
  const bool hasContent = !statusView->FeedMessageBody().trimmed().isEmpty() ||
                          !statusView->AttachmentIDList().isEmpty();
  if (!hasContent)
    return false;
  if (iCurrentComposeType == ComposePost::TeamPost)
    return !iTokenField->tokens().isEmpty();
  return iCurrentComposeType == ComposePost::StatusPost;
}

void ComposeView::updateShareButton() {
  iShareBtn->setEnabled(canShare());
}

void ComposeView::ShareComposeStatus() {
  // Checked again here so that the rule holds however this is called, not just through the enabled
  // state of the button.
  if (!canShare())
    return;
  const QVariantMap post = postDictionary();
  if (post.isEmpty())
    return;
  // The lock comes before the post because the response handler ignores answers while sharing_ is
  // false; an answer delivered during the call would otherwise be lost and leave the view locked.
  disableComposeView();
  iIndicatorView->ShowIndicatorWithText(false);
  FeedPoster::post(post);
}

void ComposeView::GotComposeFeedRespomse(const platform::Notification &) {
  // The observer isn't tied to a sender, so a response can arrive when this view has sent nothing;
  // it is dropped.
  if (!sharing_)
    return;
  // The result isn't read here: after success or failure alike the controls come back with the
  // text and attachments still in place.
  enableComposeView();
  iIndicatorView->HideIndicator();
}

void ComposeView::setControlsEnabled(bool enabled) {
  for (QWidget *w :
       std::initializer_list<QWidget *>{iComposeType, iShareBtn, iSelectGroup, iCoworkerList,
                                        iTokenField, iAttachmentBtn, iAskQuestionTo})
    w->setEnabled(enabled);
  statusView->setEnabled(enabled);
}

void ComposeView::disableComposeView() {
  sharing_ = true;
  setControlsEnabled(false);
}

void ComposeView::enableComposeView() {
  // Cleared first because canShare reads it. The button is updated last because setControlsEnabled
  // turns it on regardless of content.
  sharing_ = false;
  setControlsEnabled(true);
  updateShareButton();
}

void ComposeView::AttachmetnSelected() {
  statusView->AttachmentSelected();
}

// ---------------------------------------------------------------- layout

ComposeView::HeaderLayout ComposeView::headerLayoutFor(int h, int h0, int H, int header) {
  // Here h is the height the tokens want, h0 the base height, H the whole view's height and header
  // the present header height. The header grows by what the tokens need beyond h0, up to 80, then
  // scrolling takes over. With h0 = 30, h = 50 gives a header of 60; h = 75 would need 85, so it
  // gets 80 and a scroll bar.
  HeaderLayout l;
  if (h <= h0) {
    l.headerHeight = 40;
    l.tokenHeight = h0 - 3;
  } else if (h <= 80 || header <= 80) {
    const int d = h - h0;
    l.tokenHeight = h;
    if (d <= 40) {
      l.headerHeight = 40 + d;
    } else {
      l.headerHeight = 80;
      l.scroller = true;
    }
  } else {
    // Reached only when both heights are above 80; the header then keeps its size and the tokens
    // scroll inside it.
    l.headerHeight = header;
    l.tokenHeight = h;
    l.scroller = true;
  }
  // For H = 500 and a header of 60 this leaves 500 - 60 - 60 = 380.
  l.statusHeight = H - kBottomBar - l.headerHeight;
  return l;
}

void ComposeView::ResetTokenFieldFrame() {
  // Status posts hide the token area, and their header height is fixed in placeParts.
  if (iScrollView->isHidden())
    return;
  ++layoutCount;
  const int width = iScrollView->viewport()->width();
  // The field wraps its tokens by width, so its height is asked for at the visible width; 300
  // stands in while the viewport has none.
  const int h = iTokenField->heightForWidth(width > 0 ? width : 300);
  const HeaderLayout l = headerLayoutFor(h, tokenFrameHeight_, height(), headerHeight_);
  headerHeight_ = l.headerHeight;
  iScrollView->setVerticalScrollBarPolicy(l.scroller ? Qt::ScrollBarAlwaysOn
                                                     : Qt::ScrollBarAlwaysOff);
  // The area resizes its widget to fit, so this minimum is what makes the field taller than the
  // viewport and gives it something to scroll.
  iTokenField->setMinimumHeight(l.tokenHeight);
  placeParts();
  if (l.scroller) {
    // The last line of tokens stays in view.
    QScrollBar *bar = iScrollView->verticalScrollBar();
    // The range follows from the field's minimum height and the area's new size, so this comes
    // after both are set.
    bar->setValue(bar->maximum());
  }
}

void ComposeView::placeParts() {
  // isHidden reports an explicit hide, so the right height is chosen even before the window is on
  // screen, when isVisible would still be false.
  const int header = iScrollView->isHidden() ? 40 : headerHeight_;
  iHeaderView->setGeometry(0, 0, width(), header);
  iComposeType->setGeometry(10, 8, 120, 26);
  const int tokenX = 140;
  // At a width of 600 the token area gets 600 - 140 - 10 = 450; a narrow window still leaves it
  // 60.
  iScrollView->setGeometry(tokenX, kHeaderInset / 2, qMax(width() - tokenX - 10, 60),
                           header - kHeaderInset);
  // In a view 120 high with a header of 80 the rest would be -20; the minimum of 40 keeps the size
  // valid, and the content then reaches under the bottom bar.
  iStatusContentView->setGeometry(0, header, width(), qMax(height() - kBottomBar - header, 40));
  bottomBar_->setGeometry(0, height() - kBottomBar, width(), kBottomBar);
}

void ComposeView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // No layout manages these children, so without this call they would keep their old places when
  // the window changes size.
  placeParts();
}

void ComposeView::paintEvent(QPaintEvent *event) {
  QPainter(this).fillRect(event->rect(), Qt::white);
}
