// The application object's capture, clipboard, update and account
// operations: each forwards to the capture road installed at launch.
#include "app/capture/AccountSession.h"
#include "app/capture/CaptureClipboard.h"
#include "app/capture/CaptureController.h"
#include "app/capture/EscapeDecoder.h"
#include "app/capture/TrackDimensions.h"
#include "app/capture/UpdateAnswer.h"
#include "app/core/AppDelegate.h"

// Both members are set to the one controller. With null, the forwards below quietly do nothing and
// the queries return their fallback values.
void AppDelegate::setCaptureController(CaptureController *controller) {
  captureController_ = controller;
  captureCommands_ = controller;
}

// The call is pasted after the arrow, so chains such as account().logoutUser() work. Without a
// controller the arguments are not even evaluated. The result is dropped, so methods that return a
// value test the pointer themselves. The do/while makes it one statement that needs its semicolon.
#define KORVEL_ROAD(call)                                                                                    \
  do {                                                                                                       \
    if (captureController_)                                                                                  \
      captureController_->call;                                                                              \
  } while (false)

// Goes straight to the capture step. The session, forced-update and unsaved-capture checks belong
// to the controller's Click methods, so once screen access is confirmed an open editor is
// dismissed here without a question.
void AppDelegate::openNextCanvas() { KORVEL_ROAD(openNextCanvas()); }
void AppDelegate::openNextFullCanvas() { KORVEL_ROAD(openNextFullCanvas()); }
void AppDelegate::openNextCreateGifCanvas() { KORVEL_ROAD(openNextCreateGifCanvas()); }
void AppDelegate::openFixedRegionCaptureWindow(int regionIndex) { KORVEL_ROAD(openFixedRegionCaptureWindow(regionIndex)); }
// The code is the answer to the save question: 0 cancels, 1 uploads and keeps the editor, and any
// other value discards the capture.
void AppDelegate::canvasClickAlertEnded_code_context(int code) { KORVEL_ROAD(canvasClickAlertEnded(code)); }
void AppDelegate::fullCanvasClickAlertEnded_code_context(int code) { KORVEL_ROAD(fullCanvasClickAlertEnded(code)); }
void AppDelegate::createGifClickAlertEnded_code_context(int code) { KORVEL_ROAD(createGifClickAlertEnded(code)); }
void AppDelegate::canvasCustomClickAlertEnded_code_context(int code) { KORVEL_ROAD(canvasCustomClickAlertEnded(code)); }

// Unlike the openNext calls, the openers in this group ask before they replace an unsaved editor.
void AppDelegate::openCanvasForWebcamImage(const QString &path) { KORVEL_ROAD(openCanvasForWebcamImage(path)); }
void AppDelegate::openCanvasForImage(const QImage &image) { KORVEL_ROAD(openCanvasForImage(image)); }
void AppDelegate::openCanvasForGifFramesData(const QVariantMap &frames) { KORVEL_ROAD(openCanvasForGifFramesData(frames)); }
void AppDelegate::openCanvasInCreateGIForMovie(const QList<QImage> &images) { KORVEL_ROAD(openCanvasInCreateGIForMovie(images)); }
void AppDelegate::openRecordingCanvasWithVideoUrl(const QUrl &url) { KORVEL_ROAD(openRecordingCanvasWithVideoUrl(url)); }

QSize AppDelegate::getTrackDimentions() const {
  // A web address or an empty URL has no file to measure and gives 0 x 0.
  if (!iSelectedVideoUrl.isLocalFile())
    return {0, 0};
  return videoTrackDimensions(iSelectedVideoUrl.toLocalFile());
}

// Also null once the application object no longer holds the controller's editor, so callers must
// check the result each time.
CanvasWindowController *AppDelegate::canvasWindow() const {
  return captureController_ ? captureController_->canvas() : nullptr;
}


bool AppDelegate::canRecordScreen() const { return captureController_ && captureController_->canRecordScreen(); }
void AppDelegate::showScreenAccessAlert() { KORVEL_ROAD(showScreenAccessAlert()); }

void AppDelegate::pasteFromClipboard() { KORVEL_ROAD(pasteFromClipboard()); }
// Copies only when the auto-copy setting is on; copyToClipboardImage below ignores that setting
// and needs no controller.
void AppDelegate::copyToClipboardImageAutomatically(const QImage &image) {
  KORVEL_ROAD(copyToClipboardImageAutomatically(image));
}
void AppDelegate::copyToClipboardImage(const QImage &image) { CaptureClipboard::copyImage(image); }
QString AppDelegate::QV_DecodeSpecialChars(const QString &text) { return decodeSpecialChars(text); }

void AppDelegate::checkForUpdateResponse(const std::optional<QVariantMap> &userInfo) {
  KORVEL_ROAD(updates().checkForUpdateResponse(userInfo));
}
void AppDelegate::alertEnded_code_context(int code) { KORVEL_ROAD(updates().alertEnded(code)); }
void AppDelegate::downloadComplete() { KORVEL_ROAD(updates().downloadComplete()); }
void AppDelegate::downloadFailed(const QString &error) { KORVEL_ROAD(updates().downloadFailed(error)); }
qint64 AppDelegate::getIntegerValueFromVersionString(const QString &version) {
  return UpdateAnswer::integerValueFromVersionString(version);
}

// A null string removes the stored password, while an empty but non-null one is written as a
// password. False also covers a missing controller or keyring.
bool AppDelegate::SetUserPassword(const QString &password) {
  return captureController_ && captureController_->account().setUserPassword(password);
}
// A null string can mean no controller, no keyring or no stored entry; the caller cannot tell them
// apart.
QString AppDelegate::GetUserPassword() {
  return captureController_ ? captureController_->account().getUserPassword() : QString();
}
QString AppDelegate::GenRandStringWithLength(int n) { return AccountSession::genRandStringWithLength(n); }
// Returns before anything is cleared: the logout sequence runs a second later, and only if the
// controller still exists.
void AppDelegate::logoutUser() { KORVEL_ROAD(account().logoutUser()); }

#undef KORVEL_ROAD
