/*
 * Declares the Preferences window, the view that fills it and the small popover the view shows
 * over its tabs. The window holds only the view and the handling of its closing; the view owns the
 * widgets, reacts to clicks and notifications and passes the work on. The accessors hand out the
 * view's own widgets, which live and die with it.
 */
#pragma once

#include <QPointer>
#include <QWidget>

namespace settings {
struct Entry;
}

class CustomActivityIndicator;
class HotkeyPreferencesView;
class IABarIndicator;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class UpdateCheck;

// The up-to-date popover: an orange note that closes itself.
class UpdatePopover : public QWidget {
  Q_OBJECT
public:
  explicit UpdatePopover(QWidget *parent);
  // The anchor is in the parent's coordinates, and the time runs from this call.
  void showAt(const QPoint &anchorCentreBottom, int closeAfterMs);
  QString text() const;

private:
  QLabel *label_;
};

// The Preferences content: the signed-in account with its photo and
// storage, the three capture settings, logs, cache reset and logout with
// their confirmations, the update check, and the hotkeys.
class PreferenceView : public QWidget {
  Q_OBJECT
public:
  explicit PreferenceView(QWidget *parent = nullptr);
  ~PreferenceView() override;

  // Fills the widgets from the service and the settings; needs the tabs to be built.
  void setUI();
  void updateStorageValue();
  // The two storage readers are static because they take their figures from the current user, not
  // from the view.
  static QString getStorageText();
  static float getStorageValue();
  void infoLogCheckClicked();
  void includeInfoClicked();
  void autoCopyClipboardCheckButton();
  void domainButtonClicked();
  void sendLog();
  void ClearLogs();
  void ResetCache();
  void doLogout();
  void doneButtonClicked();
  void closeThisWindow();
  // Reads "success" and, for a failed implicit login, "message"; a missing "success" counts as
  // failure.
  void GotZCLoginResponse(const QVariantMap &userInfo);
  void noInternetConnection();
  void checkForUpdate();
  void showPopOver();

  // A new value needs a branch both in confirm, for its words, and in alertEnded_code_context, for
  // its work.
  enum class Confirmation { ClearLogs, ResetCache, Logout };
  // The answer of a confirmation: yes is its default button ("Yes_Text").
  void alertEnded_code_context(Confirmation which, bool yes);

  // The pointers below stay owned by the view, so callers must not delete them or keep them beyond
  // its life.
  QTabWidget *tabs() const { return tabs_; }
  QLabel *nameLabel() const { return nameLabel_; }
  QLabel *emailLabel() const { return emailLabel_; }
  QPushButton *domainLabel() const { return domainLabel_; }
  QPushButton *logoutButton() const { return logoutButton_; }
  QPushButton *clearCacheButton() const { return clearCacheButton_; }
  QPushButton *clearLogsButton() const { return clearLogsButton_; }
  QPushButton *reportButton() const { return reportButton_; }
  QLabel *versionLabel() const { return versionLabel_; }
  QCheckBox *infoLogCheckButton() const { return infoLog_; }
  QCheckBox *includeInfoCheckButton() const { return includeInfo_; }
  QCheckBox *autoCopyClipboardCheckBox() const { return autoCopy_; }
  QLabel *userImage() const { return userImage_; }
  IABarIndicator *storageLimit() const { return storage_; }
  CustomActivityIndicator *circularIndicator() const { return spinner_; }
  QLabel *donwloadCompletionLabel() const { return status_; }
  QPushButton *checkUpdateButton() const { return checkUpdate_; }
  QPushButton *retryButton() const { return retry_; }
  QPushButton *doneButton() const { return done_; }
  UpdatePopover *popover() const { return popover_; }
  HotkeyPreferencesView *hotkeys() const { return hotkeys_; }
  UpdateCheck *updateCheck() const { return update_; }

private:
  // Each maker creates its page and sets the widget members on it. The constructor calls each of
  // them once; a second call would leave the members pointing at the new widgets.
  QWidget *makeAccountTab();
  QWidget *makeGeneralTab();
  QWidget *makeUpdatesTab();
  // Returns before the user has answered.
  void confirm(Confirmation which);
  void resetCacheSteps();
  void showUpdateState();

  QTabWidget *tabs_;
  QLabel *nameLabel_ = nullptr;
  QLabel *emailLabel_ = nullptr;
  QPushButton *domainLabel_ = nullptr;
  QPushButton *logoutButton_ = nullptr;
  QPushButton *clearCacheButton_ = nullptr;
  QPushButton *clearLogsButton_ = nullptr;
  QPushButton *reportButton_ = nullptr;
  QLabel *versionLabel_ = nullptr;
  QCheckBox *infoLog_ = nullptr;
  QCheckBox *includeInfo_ = nullptr;
  QCheckBox *autoCopy_ = nullptr;
  QLabel *userImage_ = nullptr;
  IABarIndicator *storage_ = nullptr;
  CustomActivityIndicator *spinner_ = nullptr;
  QLabel *status_ = nullptr;
  QPushButton *checkUpdate_ = nullptr;
  QPushButton *retry_ = nullptr;
  QPushButton *done_ = nullptr;
  // A weak pointer, which reads null once the popover is destroyed.
  QPointer<UpdatePopover> popover_;
  HotkeyPreferencesView *hotkeys_ = nullptr;
  UpdateCheck *update_ = nullptr;
};

// The Preferences window. Every way of closing it ends in
// AppDelegate::dismissPreferenceWindow.
class PreferenceWindowController : public QWidget {
  Q_OBJECT
public:
  explicit PreferenceWindowController(QWidget *parent = nullptr);
  PreferenceView *view() const { return view_; }

protected:
  // Lets the close go through, then has the hub release the window from the event loop.
  void closeEvent(QCloseEvent *event) override;

private:
  PreferenceView *view_;
};
