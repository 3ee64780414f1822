/*
 * Turns a message and optional wording into a one-button alert request for the presenters. Both
 * overloads end in the longer one, where each empty word gets its default.
 */
#include "ui/ErrorAlert.h"

#include "platform/Folders.h"
#include "platform/Presenters.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace ui {

QString okText() {
  // Read once, at the first call. A missing file, broken JSON or absent key all yield an empty
  // string and so "OK".
  static const QString text = [] {
    QFile file(QStringLiteral(":/strings/accounts.en.json"));
    const QString stored =
        file.open(QIODevice::ReadOnly)
            ? QJsonDocument::fromJson(file.readAll()).object().value("Ok_Text").toString()
            : QString();
    return stored.isEmpty() ? QStringLiteral("OK") : stored;
  }();
  return text;
}

void showErrorAlert(const QString &message, QWidget *parent, std::function<void()> done) {
  showErrorAlert(message, ErrorAlertWords{}, parent, std::move(done));
}

void showErrorAlert(const QString &message, const ErrorAlertWords &words, QWidget *parent,
                    std::function<void()> done) {
  platform::Presenters::AlertRequest r;
  r.message = message;
  r.iconName = QStringLiteral("error_message");
  r.title = words.title.isEmpty() ? platform::Folders::bundleName() : words.title;
  r.buttons = {words.button.isEmpty() ? okText() : words.button};
  r.parent = parent;
  // With one button its index tells nothing and is dropped; done is tested because calling an
  // empty std::function throws.
  platform::Presenters::beginAlert(r, [done = std::move(done)](int) {
    if (done)
      done();
  });
}

} // namespace ui
