/*
 * Builds the dialog that guards a deletion with a typed word and turns its two buttons into a
 * return code. The presenters show it as a sheet and take the completion; a wrong word keeps the
 * dialog open, so no code is produced until the word matches or the user cancels. Escape ends it
 * through QDialog's own rejection, whose code is also 0.
 */
#include "ui/CustomAlertController.h"

#include "platform/Presenters.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CustomAlertController::CustomAlertController(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CustomAlertController"));
  setWindowTitle(QStringLiteral("Delete"));
  auto *message = new QLabel(
      QStringLiteral("This cannot be undone. Type DELETE to confirm that it should be deleted."),
      this);
  message->setWordWrap(true);
  input_ = new QLineEdit(this);
  input_->setPlaceholderText(QStringLiteral("DELETE"));
  hint_ = new QLabel(QStringLiteral("Please type DELETE in capital letters."), this);
  hint_->setStyleSheet(QStringLiteral("color: rgb(232, 78, 19);"));
  hint_->hide();

  auto *deleteButton = new QPushButton(QStringLiteral("Delete"), this);
  auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  deleteButton->setDefault(true); // Return confirms the typed word
  // Buttons in a dialog are auto-default, and a focused one would take over Return; with this off,
  // Return still goes to Delete and its word check.
  cancelButton->setAutoDefault(false);
  connect(deleteButton, &QPushButton::clicked, this, &CustomAlertController::deleteButtonClicked);
  connect(cancelButton, &QPushButton::clicked, this, &CustomAlertController::cancelButtonClicked);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancelButton);
  buttons->addWidget(deleteButton);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(message);
  layout->addWidget(input_);
  layout->addWidget(hint_);
  layout->addLayout(buttons);
}

void CustomAlertController::beginSheetModalForWindow(QWidget *parent,
                                                     std::function<void(int)> completion) {
  platform::Presenters::beginSheet(this, parent, std::move(completion));
}

void CustomAlertController::deleteButtonClicked() {
  // "delete" or "DELETE " ends here: the hint appears and the typed text stays for correction.
  if (!isConfirmationWord(input_->text())) {
    hint_->show();
    return;
  }
  done(Confirmed);
}

void CustomAlertController::cancelButtonClicked() {
  done(Cancelled);
}
