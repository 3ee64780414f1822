// The application object's capture, clipboard, update and account
// operations: each forwards to the installed CaptureCommands. The status
// popover goes away before anything is captured.
#include "appcore/AppDelegate.h"

#include "appcore/EscapeDecoder.h"

#include <QRandomGenerator>

// Requests pass through to the object in captureCommands_. While none is set, actions do nothing
// and queries answer false, null, an empty string or a 0 by 0 size, so callers need no check
// before calling but cannot tell a missing object from a plain negative answer. The functions that
// begin a capture close the popover before that check, so it goes away even when nothing is there
// to do the capturing. The version number, the random string and the decoding of special
// characters are worked out without captureCommands_.
void AppDelegate::Click() {
  closePopover(); // never in a capture
  if (captureCommands_)
    captureCommands_->Click();
}
void AppDelegate::FullScreenCapture() {
  closePopover(); // never in a capture
  if (captureCommands_)
    captureCommands_->FullScreenCapture();
}
void AppDelegate::ClickCreateGif() {
  closePopover(); // never in a capture
  if (captureCommands_)
    captureCommands_->ClickCreateGif();
}
// The tag is passed on unchecked. The hotkey dispatch gives the same command a zero-based position
// in arrayCaptureRegions, so identifier 9 arrives there as 0.
void AppDelegate::ClickFixedRegionCapture(int regionTag) {
  closePopover(); // never in a capture
  if (captureCommands_)
    captureCommands_->ClickFixedRegionCapture(regionTag);
}
// The popover is left as it is here, unlike in the functions around it.
void AppDelegate::ClickCustomizeRegion() {
  if (captureCommands_)
    captureCommands_->ClickCustomizeRegion();
}
void AppDelegate::startScreenRecording() {
  closePopover(); // never in a capture
  if (captureCommands_)
    captureCommands_->startScreenRecording();
}
// The index goes on without a range check; the hotkey for this command uses 0.
void AppDelegate::startCamCapture(int deviceIndex) {
  closePopover(); // never in a capture
  if (captureCommands_)
    captureCommands_->startCamCapture(deviceIndex);
}
void AppDelegate::startCamRecoding(int deviceIndex) {
  closePopover(); // never in a capture
  if (captureCommands_)
    captureCommands_->startCamRecoding(deviceIndex);
}
void AppDelegate::clickScreenShotWithRegion(const QRect &rect) {
  closePopover(); // never in a capture
  if (captureCommands_)
    captureCommands_->clickScreenShotWithRegion(rect);
}

void AppDelegate::openNextCanvas() {
  if (captureCommands_)
    captureCommands_->openNextCanvas();
}
void AppDelegate::openNextFullCanvas() {
  if (captureCommands_)
    captureCommands_->openNextFullCanvas();
}
void AppDelegate::openNextCreateGifCanvas() {
  if (captureCommands_)
    captureCommands_->openNextCreateGifCanvas();
}
void AppDelegate::openFixedRegionCaptureWindow(int regionIndex) {
  if (captureCommands_)
    captureCommands_->openFixedRegionCaptureWindow(regionIndex);
}
void AppDelegate::canvasClickAlertEnded_code_context(int code) {
  if (captureCommands_)
    captureCommands_->canvasClickAlertEnded_code_context(code);
}
void AppDelegate::fullCanvasClickAlertEnded_code_context(int code) {
  if (captureCommands_)
    captureCommands_->fullCanvasClickAlertEnded_code_context(code);
}
void AppDelegate::createGifClickAlertEnded_code_context(int code) {
  if (captureCommands_)
    captureCommands_->createGifClickAlertEnded_code_context(code);
}
void AppDelegate::canvasCustomClickAlertEnded_code_context(int code) {
  if (captureCommands_)
    captureCommands_->canvasCustomClickAlertEnded_code_context(code);
}

void AppDelegate::openCanvasForWebcamImage(const QString &path) {
  if (captureCommands_)
    captureCommands_->openCanvasForWebcamImage(path);
}
// The record is taken by value so that it can be moved on, and a caller that no longer needs its
// own can move it in. It must not be read after the std::move.
void AppDelegate::openCanvasForImage(const QImage &image, FileRecord record) {
  if (captureCommands_)
    captureCommands_->openCanvasForImage(image, std::move(record));
}
void AppDelegate::openCanvasForGifFramesData(const QVariantMap &frames, FileRecord record) {
  if (captureCommands_)
    captureCommands_->openCanvasForGifFramesData(frames, std::move(record));
}
void AppDelegate::openCanvasInCreateGIForMovie(const QList<QImage> &images) {
  if (captureCommands_)
    captureCommands_->openCanvasInCreateGIForMovie(images);
}
void AppDelegate::openRecordingCanvasWithVideoUrl(const QUrl &url, FileRecord record) {
  if (captureCommands_)
    captureCommands_->openRecordingCanvasWithVideoUrl(url, std::move(record));
}

QSize AppDelegate::getTrackDimentions(const QUrl &movie) const {
  if (!captureCommands_ || !movie.isLocalFile())
    return {0, 0};
  return captureCommands_->trackDimensions(movie.toLocalFile());
}

// Callers must be ready for null, which is the answer until commands are installed.
CanvasWindowController *AppDelegate::canvasWindow() const {
  return captureCommands_ ? captureCommands_->canvasWindow() : nullptr;
}

bool AppDelegate::canRecordScreen() const {
  return captureCommands_ && captureCommands_->canRecordScreen();
}
void AppDelegate::showScreenAccessAlert() {
  if (captureCommands_)
    captureCommands_->showScreenAccessAlert();
}

void AppDelegate::pasteFromClipboard() {
  if (captureCommands_)
    captureCommands_->pasteFromClipboard();
}
void AppDelegate::copyToClipboardImageAutomatically(const QImage &image) {
  if (captureCommands_)
    captureCommands_->copyToClipboardImageAutomatically(image);
}
// The commands come from the object getAppDelegate() returns, not from this one, so that object
// must exist before the call.
void AppDelegate::copyToClipboardImage(const QImage &image) {
  if (CaptureCommands *commands = getAppDelegate()->captureCommands_)
    commands->copyToClipboardImage(image);
}
QString AppDelegate::QV_DecodeSpecialChars(const QString &text) {
  return decodeSpecialChars(text);
}

// The optional is passed on as it came, which keeps "no answer" distinct from an answer with an
// empty map.
void AppDelegate::checkForUpdateResponse(const std::optional<QVariantMap> &userInfo) {
  if (captureCommands_)
    captureCommands_->checkForUpdateResponse(userInfo);
}
void AppDelegate::alertEnded_code_context(int code) {
  if (captureCommands_)
    captureCommands_->alertEnded_code_context(code);
}
void AppDelegate::downloadComplete() {
  if (captureCommands_)
    captureCommands_->downloadComplete();
}
void AppDelegate::downloadFailed(const QString &error) {
  if (captureCommands_)
    captureCommands_->downloadFailed(error);
}
// Drops the dots and reads what remains as one decimal number: "2.4.1" becomes "241" and then 241.
// Text that is empty, holds other characters, as "2.4b" does, or is too large for 64 bits gives 0,
// because toLongLong() returns 0 on failure.
qint64 AppDelegate::getIntegerValueFromVersionString(const QString &version) {
  QString digits = version;
  digits.remove(QLatin1Char('.'));
  return digits.toLongLong();
}

// False covers both a refusal by the commands and their absence.
bool AppDelegate::SetUserPassword(const QString &password) {
  return captureCommands_ && captureCommands_->SetUserPassword(password);
}
QString AppDelegate::GetUserPassword() {
  return captureCommands_ ? captureCommands_->GetUserPassword() : QString();
}
// Draws n characters independently, so repeats are possible. Zero or a negative n skips the loop
// and gives an empty string.
QString AppDelegate::GenRandStringWithLength(int n) {
  // Built once and shared by later calls. The loop takes its range from the size, so the set can
  // be changed here alone.
  static const QString alphabet =
      QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  QString out;
  // The upper bound is exclusive: with 62 characters the index runs from 0 to 61 and at() stays in
  // range. The system() generator draws on the operating system's random source and needs no
  // seeding.
  for (int i = 0; i < n; ++i)
    out.append(alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size())))));
  return out;
}
void AppDelegate::logoutUser() {
  if (captureCommands_)
    captureCommands_->logoutUser();
}
