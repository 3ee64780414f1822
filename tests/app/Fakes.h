/*
 * Test doubles for the program's editor, capture, hotkey, account and recording interfaces. Most
 * methods append a text to a public list, in call order, and do nothing else, so a test drives the
 * program and then compares the list. Answers come from public fields the test sets beforehand or
 * are fixed values. The hotkey double goes further: it keeps a table of registrations, can refuse
 * them, and can emit the signal of a key press.
 */
#pragma once

#include "appcore/AccountService.h"
#include "appcore/AccountWindowOpeners.h"
#include "appcore/CaptureCommands.h"
#include "appcore/EditorWindow.h"
#include "platform/hotkeys/GlobalHotkeys.h"

#include <QMainWindow>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <map>

// An editor that records what the menus ask of it.
class FakeEditor : public EditorWindow {
public:
  // Created with the fake, so a QApplication must exist first. The fake has no destructor that
  // frees it.
  QMainWindow *main = new QMainWindow; // closed and freed by the teardown
  QStringList calls;
  // What isSaved answers. Only the test changes it, since setIsSaved below leaves it alone.
  bool saved = false;
  EditorOpening opened; // image mode, no file record
  QWidget *window() override { return main; }
  // Hands out a reference, so a change the test makes to `opened` shows at the next read.
  const EditorOpening &opening() const override { return opened; }
  bool isSaved() const override { return saved; }
  // Logs "setIsSaved 1" or "setIsSaved 0" without storing the value; code that sets the flag and
  // reads it back still sees `saved`.
  void setIsSaved(bool s) override { calls << QString("setIsSaved %1").arg(s); }
  void showAnnotationForSpecificTime() override { calls << "showAnnotation"; }
  void cleanup() override { calls << "cleanup"; }
  // A null image, and the call is not logged, so reading the image leaves no trace in `calls`.
  QImage getCurrentImage() override { return {}; }
  void saveLocally() override { calls << "saveLocally"; }
  void QuickShareWithZelcor() override { calls << "QuickShareWithZelcor"; }
  void btnSaveAsVideoAction() override { calls << "asVideo"; }
  void btnSaveAsGifAction() override { calls << "asGif"; }
  void ShareWithZelcor() override { calls << "ShareWithZelcor"; }
  void EditNameAndTags() override { calls << "EditNameAndTags"; }
  void emailAttachment() override { calls << "emailAttachment"; }
  void sendLink() override { calls << "sendLink"; }
  void copyToClipboard() override { calls << "copyToClipboard"; }
  void print() override { calls << "print"; }
  void clearAllAnnotations() override { calls << "clearAllAnnotations"; }
  void closeThisWindow() override { calls << "closeThisWindow"; }
  void undo() override { calls << "undo"; }
  void redo() override { calls << "redo"; }
  void selectAll() override { calls << "selectAll"; }
  void deselectAll() override { calls << "deselectAll"; }
};

// Records every command it is asked to run.
class FakeCaptureCommands : public CaptureCommands {
public:
  QStringList calls;
  void Click() override { calls << "Click"; }
  void FullScreenCapture() override { calls << "FullScreenCapture"; }
  void ClickCreateGif() override { calls << "ClickCreateGif"; }
  // The tag is part of the entry, so tag 2 must be looked for as "ClickFixedRegionCapture 2", not
  // by the bare name.
  void ClickFixedRegionCapture(int tag) override {
    calls << QString("ClickFixedRegionCapture %1").arg(tag);
  }
  void ClickCustomizeRegion() override { calls << "ClickCustomizeRegion"; }
  void startScreenRecording() override { calls << "startScreenRecording"; }
  void startCamCapture(int d) override { calls << QString("startCamCapture %1").arg(d); }
  void startCamRecoding(int d) override { calls << QString("startCamRecoding %1").arg(d); }
  void clickScreenShotWithRegion(const QRect &r) override {
    // QRect(10, 20, 300, 200) is logged as "clickScreenShotWithRegion 10,20 300x200".
    calls << QString("clickScreenShotWithRegion %1,%2 %3x%4")
                 .arg(r.x())
                 .arg(r.y())
                 .arg(r.width())
                 .arg(r.height());
  }
  // The rest of the road: recorded by name, answering nothing.
  void openNextCanvas() override { calls << "openNextCanvas"; }
  void openNextFullCanvas() override { calls << "openNextFullCanvas"; }
  void openNextCreateGifCanvas() override { calls << "openNextCreateGifCanvas"; }
  void openFixedRegionCaptureWindow(int i) override {
    calls << QString("openFixedRegionCaptureWindow %1").arg(i);
  }
  // The alert handlers log a name without the "_code_context" ending and drop the code, so a test
  // can tell that an alert was answered but not how.
  void canvasClickAlertEnded_code_context(int) override { calls << "canvasClickAlertEnded"; }
  void fullCanvasClickAlertEnded_code_context(int) override {
    calls << "fullCanvasClickAlertEnded";
  }
  void createGifClickAlertEnded_code_context(int) override { calls << "createGifClickAlertEnded"; }
  void canvasCustomClickAlertEnded_code_context(int) override {
    calls << "canvasCustomClickAlertEnded";
  }
  void openCanvasForWebcamImage(const QString &) override { calls << "openCanvasForWebcamImage"; }
  // The image and the file record are dropped; the entry proves the call, not what was opened.
  void openCanvasForImage(const QImage &, FileRecord) override { calls << "openCanvasForImage"; }
  void openCanvasForGifFramesData(const QVariantMap &, FileRecord) override {
    calls << "openCanvasForGifFramesData";
  }
  void openCanvasInCreateGIForMovie(const QList<QImage> &) override {
    calls << "openCanvasInCreateGIForMovie";
  }
  void openRecordingCanvasWithVideoUrl(const QUrl &, FileRecord) override {
    calls << "openRecordingCanvasWithVideoUrl";
  }
  // There is never a canvas window here, so callers take their path for none being open.
  CanvasWindowController *canvasWindow() const override { return nullptr; }
  // Paths go to a list of their own, which keeps these queries out of `calls`. The 0x0 answer
  // counts as empty in QSize's terms.
  QSize trackDimensions(const QString &path) const override {
    trackPaths << path;
    return {0, 0};
  }
  // Fixed to true, so code that asks first goes on to record instead of showing the access alert.
  bool canRecordScreen() const override { return true; }
  void showScreenAccessAlert() override { calls << "showScreenAccessAlert"; }
  void pasteFromClipboard() override { calls << "pasteFromClipboard"; }
  void copyToClipboardImageAutomatically(const QImage &) override {
    calls << "copyToClipboardImageAutomatically";
  }
  void copyToClipboardImage(const QImage &) override { calls << "copyToClipboardImage"; }
  void checkForUpdateResponse(const std::optional<QVariantMap> &) override {
    calls << "checkForUpdateResponse";
  }
  void alertEnded_code_context(int) override { calls << "alertEnded"; }
  void downloadComplete() override { calls << "downloadComplete"; }
  void downloadFailed(const QString &) override { calls << "downloadFailed"; }
  // Reports success but neither keeps the password nor puts it in the log; GetUserPassword still
  // answers an empty string afterwards.
  bool SetUserPassword(const QString &) override {
    calls << "SetUserPassword";
    return true;
  }
  QString GetUserPassword() override { return {}; }
  void logoutUser() override { calls << "logoutUser"; }
  // Mutable because trackDimensions is const yet has to record its argument.
  mutable QStringList trackPaths;
};

// Global hotkeys without a display: remembers registrations; combinations
// listed in `heldElsewhere` are refused as another program's.
class FakeGlobalHotkeys : public platform::GlobalHotkeys {
public:
  struct Reg {
    QString key;
    quint32 modifiers;
  };
  // Current registrations by id. A test can read from it which key and modifiers the program
  // bound.
  std::map<quint32, Reg> registered;
  // Entries are the key, "/0x" and the modifiers in lower-case hex without padding, so 0xC00 has
  // to be written "R/0xc00" to match.
  QSet<QString> heldElsewhere; // "R/0x300"
  // Set to false before the program registers anything to play a session without global hotkeys;
  // this check comes before heldElsewhere.
  bool available = true;

  platform::HotkeyResult registerHotkey(quint32 id, const QString &key, quint32 mods) override {
    if (!available)
      return platform::HotkeyResult::Unavailable;
    if (heldElsewhere.contains(QString("%1/0x%2").arg(key).arg(mods, 0, 16)))
      return platform::HotkeyResult::Taken;
    // Registering an id again replaces its old combination. Two ids may hold the same combination,
    // as only heldElsewhere causes a refusal.
    registered[id] = {key, mods};
    return platform::HotkeyResult::Registered;
  }
  // Erasing an id that is not in the map does nothing, so unregistering twice is harmless.
  void unregisterHotkey(quint32 id) override { registered.erase(id); }
  bool isAvailable() const override { return available; }
  QString unavailableReason() const override { return "no global hotkeys in this session"; }
  // Emits for whatever id is given, registered or not; a test that cares must look in `registered`
  // first.
  void press(quint32 id) { emit activated(id); }
};

// An account service whose session and server are plain fields, both empty until a test fills
// them. The two requests are only noted in `requests`: no answer follows, so a test has to deliver
// any result itself.
class FakeAccountService : public AccountService {
public:
  QString session;
  QString server;
  QStringList requests;
  QString GetZelcorSessionID() const override { return session; }
  QString GetServerURL() const override { return server; }
  void getUserPromotData() override { requests << "getUserPromotData"; }
  void getFileList() override { requests << "getFileList"; }
};

// Records every account-window operation by name and its arguments.
class FakeAccountWindows : public AccountWindowOpeners {
public:
  QStringList calls;
  void ShowZCLoginWindowController() override { calls << "ShowZCLoginWindowController"; }
  void ShowZCLoginWindowControllerWithEmail_andDomainUrl(const QString &email,
                                                         const QString &domain) override {
    // The arguments follow the name, separated by single spaces; an empty email therefore leaves
    // two spaces in a row.
    calls << "ShowZCLoginWindowControllerWithEmail_andDomainUrl " + email + " " + domain;
  }
  void DismissZCLoginWindowController() override { calls << "DismissZCLoginWindowController"; }
  void showNewSignupWindowController() override { calls << "showNewSignupWindowController"; }
  void DismissSignUpController() override { calls << "DismissSignUpController"; }
  void showExistingUserWindowControllerWithName_andEmail_domainUrl_andType(const QString &name,
                                                                           const QString &email,
                                                                           const QString &domain,
                                                                           int type) override {
    // The first arg call fills %1 to %3 together and the second puts the type in %4: N, E, D and 2
    // give "showExistingUser N E D 2". The logged name is shorter than the method's.
    calls << QString("showExistingUser %1 %2 %3 %4").arg(name, email, domain).arg(type);
  }
  void ExistingUserWindowController() override { calls << "ExistingUserWindowController"; }
  void ShowResetPasswordWindow() override { calls << "ShowResetPasswordWindow"; }
  void DismissResetPasswordWindow() override { calls << "DismissResetPasswordWindow"; }
  void ShowForgotPasswordWindowWithName(const QString &email) override {
    calls << "ShowForgotPasswordWindowWithName " + email;
  }
  void DismissForgotPasswordWindow() override { calls << "DismissForgotPasswordWindow"; }
  void ShowWebWindowControllerWithURl_State(const QUrl &url, int state) override {
    // The state is logged as its number after the URL's text.
    calls << QString("ShowWebWindowControllerWithURl_State %1 %2").arg(url.toString()).arg(state);
  }
  void CloseWebWindowController() override { calls << "CloseWebWindowController"; }
};

// A recording window that logs its controls under short names: "start", "pause" and "stop", but
// "clearCaptureBox" in full.
class FakeRecordingWindow : public RecordingWindow {
public:
  // Held by value, so it lives and dies with the fake: code that gets it from window() must not
  // delete it or set it to delete itself on close.
  QWidget widget;
  QStringList calls;
  QWidget *window() override { return &widget; }
  void startRecording() override { calls << "start"; }
  void pauseRecording() override { calls << "pause"; }
  void stopRecording() override { calls << "stop"; }
  void clearCaptureBox() override { calls << "clearCaptureBox"; }
};
