#pragma once

#include "appcore/CaptureCommands.h"
#include "appcore/EditorOpening.h"
#include "editor/EditorViews.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class AppDelegate;
class CanvasWindowController;
class CaptureNeighbours;
class CapturePrompts;
class ImageInfoManager;
class PasswordKeyring;
class UpdateAnswer;
class AccountSession;
class QWidget;

namespace platform {
class GrabResult;
class ScreenGrabber;
} // namespace platform

// The road from a capture command to an open editor: the gates every command
// passes (a session, no pending forced update, no unsaved capture), the grab,
// the image-info strip, the automatic copy and the hand-off to a new editor;
// and the openers other parts call with an image, a file, frames or a movie.
// At most one editor exists; an unsaved one is never replaced without asking.
class CaptureController : public QObject, public CaptureCommands {
  Q_OBJECT
public:
  struct Parts {
    platform::ScreenGrabber *grabber = nullptr;
    CapturePrompts *prompts = nullptr;
    CaptureNeighbours *neighbours = nullptr; // null: nothing of the other parts is wired yet
    ImageInfoManager *imageInfo = nullptr;
    PasswordKeyring *keyring = nullptr;
  };

  // After the fixed-region frame is closed, the wait before its region is
  // read: long enough for the windows under it to be drawn again when no
  // compositor keeps their pixels.
  static constexpr int kFrameGoneMs = 200;

  // How long each stage of the last capture took, in nanoseconds.
  struct StageTimes {
    qint64 grab = 0, strip = 0, clipboard = 0, window = 0;
  };

  CaptureController(AppDelegate *app, const Parts &parts, QObject *parent = nullptr);
  ~CaptureController() override;

  // CaptureCommands: commands.
  void Click() override;
  void FullScreenCapture() override;
  void ClickCreateGif() override;
  void ClickFixedRegionCapture(int regionTag) override;
  void ClickCustomizeRegion() override;
  void startScreenRecording() override;
  void startCamCapture(int deviceIndex) override;
  void startCamRecoding(int deviceIndex) override;
  void clickScreenShotWithRegion(const QRect &rect) override;

  // Steps behind the commands.
  void openNextCanvas() override;
  void openNextFullCanvas() override;
  void openNextCreateGifCanvas() override;
  void openFixedRegionCaptureWindow(int regionIndex) override;
  void closeFixedRegionCaptureWindow();
  void canvasClickAlertEnded_code_context(int code) override;
  void fullCanvasClickAlertEnded_code_context(int code) override;
  void createGifClickAlertEnded_code_context(int code) override;
  void canvasCustomClickAlertEnded_code_context(int code) override;

  // Openers.
  void openCanvasForWebcamImage(const QString &path) override;
  void openCanvasForImage(const QImage &image, FileRecord record) override;
  void openCanvasForGifFramesData(const QVariantMap &frames, FileRecord record) override;
  void openCanvasInCreateGIForMovie(const QList<QImage> &images) override;
  void openRecordingCanvasWithVideoUrl(const QUrl &url, FileRecord record) override;
  CanvasWindowController *canvasWindow() const override { return canvas(); }
  QSize trackDimensions(const QString &moviePath) const override;

  CanvasWindowController *canvas() const;
  void dismissCanvas();

  bool canRecordScreen() const override;
  void showScreenAccessAlert() override;
  void showForcedUpdateAlert();

  // Clipboard.
  void pasteFromClipboard() override;
  void copyToClipboardImageAutomatically(const QImage &image) override;
  void copyToClipboardImage(const QImage &image) override;

  // Update answer, stored password and logout (UpdateAnswer, AccountSession).
  void checkForUpdateResponse(const std::optional<QVariantMap> &userInfo) override;
  void alertEnded_code_context(int code) override;
  void downloadComplete() override;
  void downloadFailed(const QString &error) override;
  bool SetUserPassword(const QString &password) override;
  QString GetUserPassword() override;
  void logoutUser() override;

  UpdateAnswer &updates() { return *updates_; }
  AccountSession &account() { return *account_; }
  CapturePrompts &prompts() { return *prompts_; }
  CaptureNeighbours &neighbours() { return *neighbours_; }

  const StageTimes &lastStageTimes() const { return times_; }

  // Readies what the first capture would otherwise set up and fault in,
  // once the program is idle after launch: the grabber's memory shared with
  // the display server, the image-info strip's fonts and window list, a
  // spare editor window frame with a backing store of the screen's size,
  // and then whatever `editorWarmUp` prepares for the editor.
  void prepareFirstCapture();
  // The editor's own preparation (its widgets, styles, caches); empty by
  // default. Runs last in prepareFirstCapture.
  std::function<void()> editorWarmUp;
  bool hasSpareEditorFrame() const { return spareEditorFrame_ != nullptr; }

signals:
  // A new editor is on screen.
  void editorOpened(CanvasWindowController *editor);

private:
  using Handler = void (CaptureController::*)(int);

  bool hasSession() const;
  static bool forceUpdatePending();
  // Session, forced update, unsaved editor; true when the command may go on.
  bool passGates(Handler onAnswer);
  // The common steps of the save-before-capture answer; true when the
  // command's own step may follow.
  bool answerSaveQuestion(int code);
  void replaceEditorThen(std::function<void()> open);
  // A grab ended: a picture opens in an editor, a failure is shown with its
  // reason, a cancel ends quietly.
  void finishCapture(const platform::GrabResult &result, bool copyMerged);
  void handOff(EditorOpening opening);
  void prepareEditorFrame();
  void prepareSpareViews();
  void notAvailable(const QString &what);
  void openWebcam(bool still, int deviceIndex, const QString &feature);

  AppDelegate *app_;
  platform::ScreenGrabber *grabber_;
  CapturePrompts *prompts_;
  CaptureNeighbours *neighbours_;
  std::unique_ptr<CaptureNeighbours> unwired_;
  ImageInfoManager *imageInfo_;
  QPointer<CanvasWindowController> editor_;
  // The window the last editor left, for the next one, and the views built
  // in it for the next editor once the program is idle.
  std::unique_ptr<QWidget> spareEditorFrame_;
  EditorViews spareViews_;
  std::unique_ptr<UpdateAnswer> updates_;
  std::unique_ptr<AccountSession> account_;
  StageTimes times_;
  QElapsedTimer stageClock_;
};
