#pragma once

#include "platform/NotificationCenter.h"

#include <QImage>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

class ComposeStatusView;
class QComboBox;
class QMenu;
class QAction;
class QPushButton;
class QScrollArea;
class SubClassTokenField;
class WaitIndicatorView;

// The compose window's content: the post type (a status, or a post to one
// or more teams named as tokens), the visibility of a team post, the
// message and attachments area, and Share, which sends the post to the
// hosted service's feed and keeps the window busy until the answer.
class ComposeView : public QWidget {
  Q_OBJECT
public:
  explicit ComposeView(QWidget *parent = nullptr);
  ~ComposeView() override;

  // Sets the window up for a post type (0 status, 1 team); the team id is
  // kept but not applied.
  void SetComposeType_ForID(int type, const QString &teamId);
  void ChangeComposeType();
  void ShareComposeStatus();
  void SelectGroup();
  void GroupActionSelected(int tag);
  void AttachmetnSelected();
  void disableComposeView();
  void enableComposeView();
  void ResetTokenFieldFrame();
  void setIAttachmentImage(const QImage &image);

  // Team names offered for the token field: those of the master list that
  // begin with the text, ignoring case and accents.
  QStringList completionsForText(const QString &text) const;
  // The post Share would send now.
  QVariantMap postDictionary() const;
  // Whether Share may be pressed: not while sharing or while an attachment
  // uploads; a message or an uploaded attachment; a team post needs a team.
  bool canShare() const;

  // The header layout rule for a token field of height h (h0: its first
  // height, H: the view's height, header: the header's height now).
  struct HeaderLayout {
    int headerHeight = 40;
    int statusHeight = 0;
    int tokenHeight = 0;
    bool scroller = false;
  };
  static HeaderLayout headerLayoutFor(int h, int h0, int H, int header);

  int iCurrentComposeType = 0;
  bool iSendToAllMembers = true;
  bool iAskQuestionToAll = true;
  QString iTeamId;
  QStringList iInviteArray;
  QVariantList iMasterUserAndTeamList;

  QWidget *iStatusContentView = nullptr;
  QWidget *iHeaderView = nullptr;
  QComboBox *iComposeType = nullptr;
  QPushButton *iShareBtn = nullptr;
  QPushButton *iSelectGroup = nullptr;
  QComboBox *iCoworkerList = nullptr;
  QScrollArea *iScrollView = nullptr;
  SubClassTokenField *iTokenField = nullptr;
  QPushButton *iAttachmentBtn = nullptr;
  QComboBox *iAskQuestionTo = nullptr;
  WaitIndicatorView *iIndicatorView = nullptr;
  ComposeStatusView *statusView = nullptr;
  QMenu *iGroupAction = nullptr;
  int layoutCount = 0; // header layouts done (for tests)

protected:
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void GotTeamsColleaguesResponse(const platform::Notification &n);
  void GotComposeFeedRespomse(const platform::Notification &n);
  void updateShareButton();
  void placeParts();
  void setControlsEnabled(bool enabled);

  int headerHeight_ = 40;
  int tokenFrameHeight_ = 34; // the token scroll view's first height
  bool sharing_ = false;
  platform::NotificationCenter::Token teamsToken_ = 0;
  QWidget *bottomBar_ = nullptr;
  QAction *iAllGroupMembers = nullptr;
  QAction *iNetworkUser = nullptr;
};
