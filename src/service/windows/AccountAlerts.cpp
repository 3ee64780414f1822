/*
 * Shows alerts to the user, placed over whichever window is active at the time of the call. Errors
 * and plain messages go through ui::showErrorAlert; information and questions are put into an
 * AlertRequest and handed to Presenters::beginAlert. Only a question reports back, through its
 * callback, with the index of the chosen button.
 */
#include "service/windows/AccountAlerts.h"

#include "platform/Presenters.h"
#include "service/windows/AccountStrings.h"
#include "ui/ErrorAlert.h"

#include <QApplication>

namespace AccountAlerts {

namespace {

using platform::Presenters::AlertRequest;

// The fallback keeps a question's title from being blank when the application has no name set.
QString productName() {
  const QString name = QApplication::applicationName();
  return name.isEmpty() ? QStringLiteral("Korvel") : name;
}

// Starts out with the error icon; a caller that wants another look changes the returned request
// before showing it.
AlertRequest request(const QString &title, const QString &message, const QStringList &buttons,
                     const QString &informative = {}) {
  AlertRequest r;
  r.title = title;
  r.message = message;
  r.informativeText = informative;
  r.iconName = QStringLiteral("error_message");
  r.buttons = buttons;
  // Null when no window of the application is active.
  r.parent = QApplication::activeWindow();
  return r;
}

} // namespace

void errorAlert(const QString &message) {
  // Lets a caller pass on an error text without testing it first; an empty one shows nothing.
  if (message.isEmpty())
    return;
  ui::showErrorAlert(message, QApplication::activeWindow());
}

void messageAlert(const QString &message) {
  ui::showErrorAlert(message, {QStringLiteral("Korvel"), QStringLiteral("Ok")},
                     QApplication::activeWindow());
}

void informationAlert(const QString &message) {
  AlertRequest r = request(QStringLiteral("Korvel"), message, {QStringLiteral("Ok")});
  // Takes back the error icon that request() put in.
  r.iconName.clear();
  r.style = platform::Presenters::AlertStyle::Informational;
  platform::Presenters::beginAlert(r, {});
}

void question(const QString &message, const QString &informative, const QStringList &buttons,
              std::function<void(int)> answered) {
  platform::Presenters::beginAlert(request(productName(), message, buttons, informative),
                                   [answered = std::move(answered)](int code) {
                                     // Button codes count up from kFirstButtonReturn, so the first
                                     // button answers 0 and the third 2. The callback may be empty
                                     // when the answer does not matter.
                                     if (answered)
                                       answered(code - platform::Presenters::kFirstButtonReturn);
                                   });
}

} // namespace AccountAlerts
