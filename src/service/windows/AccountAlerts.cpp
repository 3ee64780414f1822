#include "service/windows/AccountAlerts.h"

#include "service/windows/AccountStrings.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace AccountAlerts {

namespace {

QString productName() {
  const QString name = QApplication::applicationName();
  return name.isEmpty() ? QStringLiteral("Korvel") : name;
}

void defaultPresenter(const Alert &alert) {
  auto *box = new QMessageBox(QMessageBox::Warning, alert.title, alert.message);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setInformativeText(alert.informativeText);
  QList<QAbstractButton *> buttons;
  for (const QString &title : alert.buttons) {
    QPushButton *b = box->addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole
                                                             : QMessageBox::RejectRole);
    if (buttons.isEmpty())
      box->setDefaultButton(b);
    buttons << b;
  }
  const auto answered = alert.answered;
  QObject::connect(box, &QMessageBox::buttonClicked, box, [buttons, answered](QAbstractButton *b) {
    if (answered)
      answered(int(buttons.indexOf(b)));
  });
  box->open();
}

Presenter &presenter() {
  static Presenter p = defaultPresenter;
  return p;
}

} // namespace

void setPresenter(Presenter p) {
  presenter() = p ? std::move(p) : Presenter(defaultPresenter);
}

void errorAlert(const QString &message) {
  if (message.isEmpty())
    return;
  presenter()(
      {productName(), message, {}, QStringLiteral("error_message"), {accountText("Ok_Text")}, {}});
}

void messageAlert(const QString &message) {
  presenter()({QStringLiteral("Korvel"),
               message,
               {},
               QStringLiteral("error_message"),
               {QStringLiteral("Ok")},
               {}});
}

void question(const QString &message, const QString &informative, const QStringList &buttons,
              std::function<void(int)> answered) {
  presenter()({productName(), message, informative, QStringLiteral("error_message"), buttons,
               std::move(answered)});
}

} // namespace AccountAlerts
