/*
 * Turns each question of the capture road into an alert, and the button pressed into a number for
 * the caller. Each method pairs its button texts with a list of codes in the same order and passes
 * both to ask(), which adds the shared look and does the translation. The two lists must therefore
 * be changed together.
 */
#include "app/launch/PresenterPrompts.h"

#include "platform/Presenters.h"

#include <QList>

using namespace platform::Presenters;

namespace {

// Asks with the given buttons; the answer is codes[i] for the i-th button.
// Every alert of the capture road carries the error icon and the program's
// name as its title.
void ask(AlertRequest request, const QList<int> &codes, CapturePrompts::Answer answer) {
  request.title = QStringLiteral("Korvel");
  request.iconName = QStringLiteral("error_message");
  // The callback holds its own codes and answer, since it may run after ask() has returned.
  beginAlert(request, [codes, answer = std::move(answer)](int returnCode) {
    const int index = returnCode - kFirstButtonReturn;
    // In the save question, kFirstButtonReturn + 2 gives index 2 and so -1, "Don't save"; a return
    // code outside the list counts as 0, like Cancel.
    const int code = index >= 0 && index < codes.size() ? codes.at(index) : 0;
    if (answer)
      answer(code);
  });
}

} // namespace

void PresenterPrompts::askSaveCapture(Answer answer) {
  AlertRequest r;
  r.message = QStringLiteral("Do you want to save your capture to Korvel?");
  r.buttons = {QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don't save")};
  ask(r, {1, 0, -1}, std::move(answer));
}

void PresenterPrompts::showUpdateAvailable(const QString &version, Answer answer) {
  AlertRequest r;
  r.message =
      QStringLiteral("New version V%1 is available. Download it to continue working on Korvel.")
          .arg(version);
  r.buttons = {QStringLiteral("Download"), QStringLiteral("Cancel")};
  ask(r, {1, 0}, std::move(answer));
}

void PresenterPrompts::showScreenAccess(Answer answer) {
  AlertRequest r;
  r.message = QStringLiteral("Korvel would like to record this computer's screen.");
  r.informativeText = QStringLiteral(
      "This session does not let Korvel read the screen. On a Wayland desktop, Korvel needs the "
      "desktop portal (xdg-desktop-portal with the backend of your desktop) to take captures.");
  r.buttons = {QStringLiteral("Ok")};
  ask(r, {0}, std::move(answer));
}

void PresenterPrompts::showError(const QString &message) {
  AlertRequest r;
  r.message = message;
  r.style = AlertStyle::Critical;
  r.buttons = {QStringLiteral("Ok")};
  // Nothing waits for this alert, so ask() skips the empty answer.
  ask(r, {0}, nullptr);
}
