#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The alerts of the account windows. Nothing here blocks: each alert goes
// to the platform presenters (a test answers them with a
// platform::Presenters::TestResponder); questions call back later with the
// index of the chosen button.
namespace AccountAlerts {

// The error alert: localized "Ok_Text" button, the product name as title.
void errorAlert(const QString &message);
// The application object's alert: one "Ok" button, "Korvel" as title.
void messageAlert(const QString &message);
// The application object's alert for a success or a piece of information:
// as messageAlert, with the information icon.
void informationAlert(const QString &message);
// A question with buttons (the first is the default); answered gets the
// index of the chosen button.
void question(const QString &message, const QString &informative, const QStringList &buttons,
              std::function<void(int)> answered);

} // namespace AccountAlerts
