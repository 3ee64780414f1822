#pragma once

#include "appcore/AccountService.h"
#include "appcore/AccountWindowOpeners.h"
#include "appcore/CaptureCommands.h"
#include "appcore/EditorState.h"
#include "appcore/EditorWindow.h"
#include "appcore/hotkeys/HotKeyObject.h"
#include "appcore/hub/StatusPopover.h"
#include "appcore/hub/WindowHub.h"
#include "appcore/menu/MenuModel.h"
#include "appcore/menu/MenuRenderer.h"
#include "appcore/menu/StatusMenuBuilder.h"
#include "platform/CaptureDevices.h"
#include "platform/media/MediaTypes.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

#include <QWidget>

#include <map>
#include <memory>

class CanvasWindowController;

class EditorMenuBar;
namespace platform {
class GlobalHotkeys;
}

// The application object: the hub through which windows that do not hold
// each other share state and reach each other. One instance per process,
// reached with AppDelegate::getAppDelegate(). It sits low in the layer stack
// (library appcore, src/appcore) so that every library can read the shared
// editor state and reach the windows; the windows and commands of the upper
// libraries are reached through what they install at start-up: the capture
// road through CaptureCommands, the account windows through
// AccountWindowOpeners, the other windows through the window hub's
// factories, the menus' other actions through action handlers.
//
// Every operation declared here is defined in appcore, so a library that
// can see this header can call any of it. None of these operations are Qt
// slots; connect with lambdas or member function pointers.
class AppDelegate : public QObject {
  Q_OBJECT
public:
  static AppDelegate *getAppDelegate();

  // Shared editor state. Every value starts as 0 / false / empty.
  // The open editor's mode, movie and file record, as the hand-off that
  // opened it left them (cleared by the teardown). Nothing reads them to
  // learn what an editor shows: the editor's opening() says that.
  bool isVideo = false;
  bool isGif = false;
  // The tool settings live in EditorState, which the drawing library reads
  // without the rest of this object; these are the same variables.
  EditorState &editorState() const { return EditorState::shared(); }
  float &strokeWidth = EditorState::shared().strokeWidth;
  float &eraserSize = EditorState::shared().eraserSize;
  float &pixelateSize = EditorState::shared().pixelateSize;
  float &magnifyRatio = EditorState::shared().magnifyRatio;
  qint32 &stepCounter = EditorState::shared().stepCounter;
  double &stepRadius = EditorState::shared().stepRadius;
  QUrl iSelectedVideoUrl;
  std::shared_ptr<SelectedFileRecord> iSelectedFileObject;
  bool isReachable = true; // last known internet reachability

  // Stores n, then below 0 becomes 0 and above 999 becomes 1.
  void setStepIncrementCounter(qint64 n) { editorState().setStepIncrementCounter(n); }

  QImage GetSelectedImage() const { return editorState().GetSelectedImage(); }
  void setSelectedImage(const QImage &image) { editorState().setSelectedImage(image); }
  void clearSelectedImage() { editorState().clearSelectedImage(); }
  QString GetCurrentLink() const { return iCurrentLink; }
  void SetCurrentLink(const QString &link) { iCurrentLink = link; }

  // ---- Shared utilities (src/appcore/AppDelegateUtilities.cpp) ----
  // The media engine's presets (platform/media): the conversion takes them as they are.
  using VideoPreset = platform::media::VideoPreset;
  static VideoPreset getVideoPreset(const QString &filePath);
  static VideoPreset videoPresetForSize(qint64 bytes);
  static QString getTimeFormattedString(double seconds);
  static bool compareAppVersion_andAvailableVersion(const QString &current,
                                                    const QString &available);
  static double getScaleFactor();
  // Camera and microphone: whether this session offers any such device to
  // the program (Linux has no per-application capture permission here).
  static bool isAudioAccess();
  static bool isVideoAccess();
  static QString applicationFilesDirectory();
  static QString applicationDocumentsDirectory();
  static bool IsValidEmailIDFormat(const QString &text);
  // Moves window beside reference (only x changes).
  static void SetWindowFrame_AccordingTo(QWidget *window, QWidget *reference);
  static int xBesideReference(const QRect &window, const QRect &reference, const QRect &screen);
  // Rich text: the text grey in the system font of size 25, pink from the
  // first "Click" to the end.
  static QString highlightAppName(const QString &text);

  // ---- Services installed at start-up ----
  void setAccountService(AccountService *service) { accountService_ = service; }
  AccountService *accountService();
  bool hasSession();
  // Icon images for the menus, by icon-font glyph name (the UI kit's icon font).
  void setIconProvider(MenuRenderer::IconProvider provider) { iconProvider_ = std::move(provider); }
  // The cameras offered in the menus.
  void setDeviceLister(std::function<QList<platform::CaptureDevice>()> lister) {
    deviceLister_ = std::move(lister);
  }
  // How a message reaches the user without blocking (the error alert, the
  // hotkey problems): the platform presenters unless a test installs its own.
  void setAlertPresenter(std::function<void(const QString &title, const QString &message)> p) {
    alertPresenter_ = std::move(p);
  }
  // The forced-update alert (the update answer's), shown instead of some
  // windows while "force_update" is set.
  void setForcedUpdateAlert(std::function<void()> alert) { forcedUpdateAlert_ = std::move(alert); }
  // The account windows; the log-in, sign-up, password, existing-user and
  // web-window show and dismiss operations forward to them. Not owned.
  void setAccountWindows(AccountWindowOpeners *windows) { accountWindows_ = windows; }
  AccountWindowOpeners *accountWindows() const { return accountWindows_; }

  // ---- Launch and lifecycle (src/appcore/AppDelegateLifecycle.cpp; the
  //      ordered sequence is in src/app/launch) ----
  bool isReadyToUse = false;
  bool iAppWillTerminate = false;
  bool iAppShownException = false;
  QList<platform::CaptureDevice> devicesArray;
  void setUpNewPreferenceKeys();
  void refreshDevices();
  enum class ReachabilityStatus { NotReachable, ReachableViaWiFi, ReachableViaWWAN, Other };
  void reachabilityChanged(ReachabilityStatus status);
  void checkForResponse(); // on "USER_STORAGE_UPDATED"
  void appearanceModeChanged();
  void applicationWillTerminate();
  void menuWillOpen();
  // Set by the recorders while they run, so account-data answers do not
  // rebuild the menu under them.
  bool isRecordingWindowShown() const;

  // ---- Hotkeys (src/appcore/AppDelegateHotkeys.cpp) ----
  HotKeyDictionary dictAllHotKeys;
  QSet<quint32> _registeredHotKeys;
  void setGlobalHotkeys(platform::GlobalHotkeys *hotkeys);
  platform::GlobalHotkeys *globalHotkeys() const { return globalHotkeys_; }
  const HotKeyDictionary &getHotKeysFromLocalStore();
  void initialCreateHotkeys();
  void saveHotKeysLocally();
  static bool getHotKeysDisableFlag();
  static const QMap<QString, int> &getHotKeyDictionary() { return hotKeyTable(); }
  void unregisterAllHotKeys();
  void registerHotKeyForRegion();
  // Its two halves: taking the combinations of the store from the display
  // server, then telling the user what could not be taken (a window, so not
  // while painting). Both run in registerHotKeyForRegion.
  void takeHotKeys();
  void tellHotKeyProblems();
  void hotKeyPressed(quint32 identifier); // the dispatch
  // Combinations the last registration could not take, "title (key)".
  QStringList refusedHotKeys() const { return refusedHotKeys_; }

  // ---- Status menu (src/appcore/AppDelegateStatusMenu.cpp) ----
  StatusMenuSets menuSets;
  QList<HotKeyObject> arrayCaptureRegions;
  StatusMenuSet currentMenuSet = StatusMenuSet::LoggedOut;
  // Both wait while the menu is open, and run when it closes.
  void SetStatusBar();
  // The menu alone, leaving the hotkeys as they are; false when it waits for
  // the open menu to close (SetStatusBar runs then).
  bool rebuildStatusMenu();
  // Puts the tray icon (without its menu yet) in the tray, where there is
  // one; SetStatusBar does it too. The launch shows it first, so that it
  // does not wait for the menu and the hotkeys.
  void showStatusItem();
  void resetStatusBar();
  // A left click on the tray icon: the menu opens under the icon (a right
  // click opens it too, as the icon's context menu).
  void openStatusMenu();
  void enableMenuItems(bool enable);
  void hotkeysDataUpdated() { SetStatusBar(); }
  void customRegionsDataUpdated() { SetStatusBar(); }
  const MenuItemList &currentMenuItems() const;
  QMenu *statusMenu() const { return iStatusMenu; }
  QSystemTrayIcon *statusItem() const { return iStatusItem; }
  // Chooses a tray item: runs the command it was built with.
  void performMenuAction(const MenuItem &item);
  static QString ownServiceDomain(); // setting "OwnServiceDomain"
  // Tells the user once, e.g. that this session has no global hotkeys.
  void showTrayMessage(const QString &message);

  // ---- Editor main menus (src/appcore/AppDelegateEditorMenus.cpp) ----
  void createFileMenu();
  void addMenuItems();
  void removeMenuItems();
  void enableSaveMenuOptions(bool flag);
  void enableSelectAllButton(bool flag);
  void enableDeselectAllButton(bool flag);
  void enableUndoButton(bool flag);
  void enableRedoButton(bool flag);
  EditorMenuBar *editorMenuBar() const { return editorMenus_.get(); }

  // ---- Window hub: show and dismiss pairs (src/appcore/hub) ----
  bool isCanvasLoaded = false;
  EditorWindow *GetCanvas() const { return iCanvasWindowController; }
  void setCanvas(EditorWindow *editor) { iCanvasWindowController = editor; }
  void ShowCanvasWindowController();
  void DismissCanvasWindowController();
  QWidget *uploader() const { return window(HubWindow::Upload); }
  void showUploadWindowWithImagePath_tags_andData(const QString &path, const QString &tags,
                                                  const QByteArray &data);
  // The upload window at its place, to be handed its request whole; nullptr
  // while one is open (one upload at a time) or when none can be made.
  QWidget *showUploadWindow();
  // Stops the upload window's upload item, when one is under way (the
  // window stays); nothing without an upload window. The logout, the
  // preferences' reset and the dismiss below come here.
  void cancelUploadItem();
  void DismissUploadWindowController();
  void showShareFileWindow();
  void dismissShareFileWindow();
  void onlineHistory();
  void showGalleryWindow();
  void showGalleryWindowForYoutubeLogin();
  void dismissGalleryWindow();
  void showGetLinkWindowWithDictionary_fromUploadWindow(const QVariantMap &dict, bool fromUpload);
  void dismissGetEmbedLinkWindow();
  void ShowPreferencesWindow();
  void showPreferences() { ShowPreferencesWindow(); }
  void dismissPreferenceWindow();
  // Recorder windows are made by the capture commands and handed over here.
  void setScreenRecordingWindow(RecordingWindow *w) { iScreenRecordingWindowController = w; }
  void setCamRecordingWindow(RecordingWindow *w) { iCamRecordingWindow = w; }
  RecordingWindow *getScreenRecordingWindowInstance() const {
    return iScreenRecordingWindowController;
  }
  RecordingWindow *getCamRecorderInstance() const { return iCamRecordingWindow; }
  void dismissScreenCaptureWindow();
  void DismissWebCamController();
  void ShowZCLoginWindowController();
  void ShowZCLoginWindowControllerWithEmail_andDomainUrl(const QString &email,
                                                         const QString &domain);
  void DismissZCLoginWindowController();
  void showNewSignupWindowController();
  void DismissSignUpController();
  void showExistingUserWindowControllerWithName_andEmail_domainUrl_andType(const QString &name,
                                                                           const QString &email,
                                                                           const QString &domain,
                                                                           int type);
  void ExistingUserWindowController();
  void ShowResetPasswordWindow();
  void DismissResetPasswordWindow();
  void ShowForgotPasswordWindowWithName(const QString &email);
  void DismissForgotPasswordWindow();
  void ShowProgressIndicatorWindow();
  void DismissProgressIndicatorWindow();
  void ShowUploadConfirmWindow(const QString &text);
  void DismissUploadConfirmWindow();
  void ShowAboutWindowController();
  void DismissAboutWindowController();
  void LocalHistory();
  void DismissLocalHistory();
  void ShowComposeWindow_ForID(int composeType, const QString &id);
  void CloseComposeWindow();
  void ShowWebWindowControllerWithURl_State(const QUrl &url, int state);
  void CloseWebWindowController();
  void ShowReportProblem();
  void showLoginCompletionPopOverWithMessage(const QString &message);
  void closePopover();
  QString popoverMessage() const; // empty when no popover is held
  // Shows a panel of another part of the program (the account windows'
  // note) as the status popover, replacing any popover on screen. The
  // popover owns the panel from now on.
  void showPopoverPanel(QWidget *panel, const QString &message);
  void ShowAlertWindowController(const QString &message);
  void gotoWeb();
  // The tray's Exit: asks first while an upload or export is running
  // (saying what would be stopped), then quitNow().
  void QuitApplication();
  // Ends the program without asking, whatever windows are open: keeps an
  // unsaved capture, stops running work and removes its unfinished files,
  // writes the settings, then leaves the event loop with exit code 0. The
  // signals of the session come here.
  void quitNow();
  // quitNow() has run (the event loop must not be entered again).
  bool isQuitting() const { return quitting_; }
  // The window held for a hub entry, or nullptr.
  QWidget *window(HubWindow w) const;
  // The fixed-region windows, made by the capture commands.
  void setFixedRegionWindow(QWidget *w) { iFixedRegionWindowController = w; }
  QWidget *fixedRegionWindow() const { return iFixedRegionWindowController; }
  void closeFixedRegionCaptureWindow();

  // ---- Capture commands, gates and editor openers ----
  // Each forwards to the installed CaptureCommands (appcore/CaptureCommands.h)
  // and does nothing (answers nothing) while none is installed. Not owned.
  void setCaptureCommands(CaptureCommands *commands) { captureCommands_ = commands; }
  CaptureCommands *captureCommands() const { return captureCommands_; }

  // The session token of the hosted service, empty when logged out. The
  // launch connects it to the service provider.
  std::function<QString()> sessionSource;

  bool isAlertLoaded = false; // a gate alert is on screen
  qint64 selectedRegioncaptureindex = 0;

  void Click();
  void FullScreenCapture();
  void ClickCreateGif();
  void ClickFixedRegionCapture(int regionTag);
  void ClickCustomizeRegion();
  void startScreenRecording();
  void startCamCapture(int deviceIndex = 0);
  void startCamRecoding(int deviceIndex = 0);
  void clickScreenShotWithRegion(const QRect &rect);

  void openNextCanvas();
  void openNextFullCanvas();
  void openNextCreateGifCanvas();
  void openFixedRegionCaptureWindow(int regionIndex);
  void canvasClickAlertEnded_code_context(int code);
  void fullCanvasClickAlertEnded_code_context(int code);
  void createGifClickAlertEnded_code_context(int code);
  void canvasCustomClickAlertEnded_code_context(int code);

  // Editor openers. Each asks before replacing an unsaved editor. The file
  // record (the gallery's, when it opens an uploaded file) goes with the
  // editor it opens; none for a fresh capture.
  using FileRecord = std::shared_ptr<SelectedFileRecord>;
  void openCanvasForWebcamImage(const QString &path);
  void openCanvasForImage(const QImage &image, FileRecord record = {});
  void openCanvasForGifFramesData(const QVariantMap &frames, FileRecord record = {});
  void openCanvasInCreateGIForMovie(const QList<QImage> &images);
  void openRecordingCanvasWithVideoUrl(const QUrl &url, FileRecord record = {});
  // Natural size of the first video track of the movie file, truncated;
  // (0, 0) without one.
  QSize getTrackDimentions(const QUrl &movie) const;
  CanvasWindowController *canvasWindow() const;

  bool canRecordScreen() const;
  void showScreenAccessAlert();

  // ---- Clipboard, update answer, stored password and logout ----
  void pasteFromClipboard();
  void copyToClipboardImageAutomatically(const QImage &image);
  static void copyToClipboardImage(const QImage &image);
  static QString QV_DecodeSpecialChars(const QString &text);

  // The version answer; std::nullopt when the check failed.
  void checkForUpdateResponse(const std::optional<QVariantMap> &userInfo);
  void alertEnded_code_context(int code);
  void downloadCompletion(float percentage) { Q_UNUSED(percentage); }
  void downloadComplete();
  void downloadFailed(const QString &error);
  static qint64 getIntegerValueFromVersionString(const QString &version);

  // The account password, kept in the desktop keyring only.
  bool SetUserPassword(const QString &password); // a null text removes it
  QString GetUserPassword();
  static QString GenRandStringWithLength(int n);
  void logoutUser(); // runs the logout sequence one second later

protected:
  AppDelegate();
  ~AppDelegate() override;

private:
  enum class Policy { CreateOnce, ReplaceClosing, ReplaceDropping, SingleIgnore };
  QWidget *showHubWindow(HubWindow w, Policy policy, const QVariantMap &config = {},
                         bool stayOnTop = false, bool activate = true);
  void dismissHubWindow(HubWindow w);
  QWidget *openUploadWindow(const QVariantMap &config);
  bool forcedUpdatePending();
  void presentAlert(const QString &title, const QString &message);
  void reportRefusedHotKeys(const QStringList &refused);
  // The installed account windows, or nullptr and a log line naming the operation.
  AccountWindowOpeners *accountWindowsOrWarn(const char *operation) const;

  QString iCurrentLink;
  bool quitting_ = false;
  bool quitQuestionShown_ = false;
  CaptureCommands *captureCommands_ = nullptr;
  AccountService *accountService_ = nullptr;
  AccountWindowOpeners *accountWindows_ = nullptr;
  std::unique_ptr<StoredAccountState> storedAccount_;
  MenuRenderer::IconProvider iconProvider_;
  std::function<QList<platform::CaptureDevice>()> deviceLister_;
  std::function<void(const QString &, const QString &)> alertPresenter_;
  std::function<void()> forcedUpdateAlert_;

  platform::GlobalHotkeys *globalHotkeys_ = nullptr;
  QStringList refusedHotKeys_;
  QStringList reportedRefusals_;
  bool toldHotkeysUnavailable_ = false;

  QPointer<QSystemTrayIcon> iStatusItem;
  QPointer<QMenu> iStatusMenu;
  MenuRenderer statusRenderer_;
  // What was asked of the status menu while it was open, done when it closes.
  enum class HeldStatusMenuWork { None, Rerender, Rebuild };
  HeldStatusMenuWork heldStatusMenuWork_ = HeldStatusMenuWork::None;
  void doHeldStatusMenuWork();
  void makeStatusItem(); // once; kept across menu rebuilds

  std::unique_ptr<EditorMenuBar> editorMenus_;

  EditorWindow *iCanvasWindowController = nullptr;
  RecordingWindow *iScreenRecordingWindowController = nullptr;
  RecordingWindow *iCamRecordingWindow = nullptr;
  QPointer<QWidget> iFixedRegionWindowController;
  std::map<HubWindow, QPointer<QWidget>> holders_;
  QPointer<StatusPopover> _popover;
  bool popoverMonitorInstalled_ = false;
};
