/*
 * Puts the capture questions and notices on screen as application-modal message boxes, without
 * blocking the caller. A method builds a box, adds its buttons and maps them to answer codes; one
 * shared helper then opens the box and passes the code on when it finishes. The boxes have no
 * parent and delete themselves on closing, so the callback is the only way back to the caller.
 */
#include "app/capture/CapturePrompts.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox *makeBox(const QString &text) {
  auto *box = new QMessageBox;
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle(QStringLiteral("Korvel"));
  box->setIcon(QMessageBox::Warning);
  box->setText(text);
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

// Opens the box without blocking; the answer is the code of the button
// pressed, or cancelCode when the box is closed otherwise.
void openBox(QMessageBox *box, QHash<QAbstractButton *, int> codes, int cancelCode,
             CapturePrompts::Answer answer) {
  // The buttons can serve as keys because the box owns them and still exists while finished is
  // handled. A clicked button missing from the map gives cancelCode. The answer may be empty, as
  // it is for showError, hence the check before the call.
  QObject::connect(box, &QMessageBox::finished, box, [box, codes, cancelCode, answer](int) {
    const int code = codes.value(box->clickedButton(), cancelCode);
    if (answer)
      answer(code);
  });
  box->open();
}

} // namespace

void MessageBoxPrompts::askSaveCapture(Answer answer) {
  QMessageBox *box = makeBox(QStringLiteral("Do you want to save your capture to Korvel?"));
  auto *save = box->addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
  auto *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  auto *discard = box->addButton(QStringLiteral("Don't save"), QMessageBox::DestructiveRole);
  box->setDefaultButton(save);
  // Closing the box without choosing counts as 0, like Cancel, so it is never mistaken for the -1
  // of "Don't save".
  openBox(box, {{save, 1}, {cancel, 0}, {discard, -1}}, 0, std::move(answer));
}

void MessageBoxPrompts::showUpdateAvailable(const QString &version, Answer answer) {
  QMessageBox *box = makeBox(
      QStringLiteral("New version V%1 is available. Download it to continue working on Korvel.").arg(version));
  auto *download = box->addButton(QStringLiteral("Download"), QMessageBox::AcceptRole);
  auto *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  box->setDefaultButton(download);
  openBox(box, {{download, 1}, {cancel, 0}}, 0, std::move(answer));
}

void MessageBoxPrompts::showScreenAccess(Answer answer) {
  QMessageBox *box = makeBox(QStringLiteral("Korvel would like to record this computer's screen."));
  box->setInformativeText(QStringLiteral(
      "This session does not let Korvel read the screen. On a Wayland desktop, Korvel needs the "
      "desktop portal (xdg-desktop-portal with the backend of your desktop) to take captures."));
  auto *ok = box->addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
  openBox(box, {{ok, 0}}, 0, std::move(answer));
}

void MessageBoxPrompts::showError(const QString &message) {
  QMessageBox *box = makeBox(message);
  box->setIcon(QMessageBox::Critical);
  auto *ok = box->addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
  openBox(box, {{ok, 0}}, 0, nullptr);
}
