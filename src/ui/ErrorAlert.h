#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace ui {

// The program's error alert: the message, the "error_message" icon, one
// button with the localized "Ok_Text" and the bundle name as title. With a
// parent it is a sheet on that window, without one application-modal.
// done (optional) runs when it is dismissed.
void showErrorAlert(const QString &message, QWidget *parent = nullptr,
                    std::function<void()> done = {});

// The words around the message where an alert keeps its own: a title other
// than the bundle name, or the button "Ok" of the older alerts. Empty parts
// take the error alert's own.
struct ErrorAlertWords {
  QString title;
  QString button;
};
void showErrorAlert(const QString &message, const ErrorAlertWords &words, QWidget *parent = nullptr,
                    std::function<void()> done = {});

// The localized "Ok_Text".
QString okText();

} // namespace ui
