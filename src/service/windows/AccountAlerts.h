#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The alerts of the account windows. Nothing here blocks: each alert is
// handed to the installed presenter, which shows it and, for questions,
// calls back with the index of the chosen button.
namespace AccountAlerts {

struct Alert {
  QString title;
  QString message;
  QString informativeText;
  QString iconName;                  // named image, "error_message" for every alert here
  QStringList buttons;               // first is the default button
  std::function<void(int)> answered; // may be empty
};

using Presenter = std::function<void(const Alert &)>;

// nullptr/empty restores the default presenter (a window-modal message box
// opened without a nested event loop).
void setPresenter(Presenter presenter);

// The error alert: localized "Ok_Text" button, the product name as title.
void errorAlert(const QString &message);
// The application object's alert: one "Ok" button, "Korvel" as title.
void messageAlert(const QString &message);
// A question with buttons; answered gets the chosen index.
void question(const QString &message, const QString &informative, const QStringList &buttons,
              std::function<void(int)> answered);

} // namespace AccountAlerts
