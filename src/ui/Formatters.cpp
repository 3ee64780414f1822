/*
 * Checks edits to tag and whole-number fields. validate hands the proposed text to
 * isPartialStringValid, which also tells the user about a refusal, by alert or by beep. The answer
 * is Acceptable or Invalid and not Intermediate, so a line edit using these validators drops a
 * refused edit at once.
 */
#include "ui/Formatters.h"

#include "platform/Folders.h"
#include "platform/Presenters.h"
#include "ui/ErrorAlert.h"

#include <QApplication>

namespace {
// The scanner rule: optional white space, one optional sign, digits that fit
// 32 bits, optional white space, end.
bool scansAsInt32(const QString &text) {
  const QString t = text.trimmed();
  if (t.isEmpty())
    return false;
  qsizetype i = 0;
  // A sign counts only at the front, and at least one digit must follow it: "-7" passes, "+" does
  // not.
  if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-'))
    ++i;
  if (i == t.size())
    return false;
  for (qsizetype k = i; k < t.size(); ++k)
    if (t[k] < QLatin1Char('0') || t[k] > QLatin1Char('9'))
      return false;
  bool ok = false;
  // Only ok matters here. It catches overflow: "2147483647" passes and "2147483648" fails.
  t.toInt(&ok, 10);
  return ok;
}
} // namespace

CustomTextFieldFormatter::CustomTextFieldFormatter(QObject *parent) : QValidator(parent) {}

QString CustomTextFieldFormatter::tagLengthMessage() {
  return QStringLiteral("Error!\nMaximum allowed tag length is 50 characters.");
}

// Not a silent test: each call with too long a text shows the alert.
bool CustomTextFieldFormatter::isPartialStringValid(const QString &proposed) const {
  if (proposed.size() <= maxLength_)
    return true;
  showTagErrorAlert(tagLengthMessage());
  return false;
}

QValidator::State CustomTextFieldFormatter::validate(QString &input, int &) const {
  return isPartialStringValid(input) ? Acceptable : Invalid;
}

void CustomTextFieldFormatter::showTagErrorAlert(const QString &message) {
  if (message.isEmpty())
    return;
  ui::showErrorAlert(message);
}

OnlyIntegerValueFormatter::OnlyIntegerValueFormatter(QObject *parent) : QValidator(parent) {}

bool OnlyIntegerValueFormatter::isPartialStringValid(const QString &text) const {
  if (text.isEmpty())
    return true;
  // The length is that of the untrimmed text, so signs and spaces count: with a limit of 3, "-12"
  // passes and "-123" is refused.
  if (text.size() > maxLength_ || !scansAsInt32(text)) {
    QApplication::beep();
    return false;
  }
  return true;
}

QValidator::State OnlyIntegerValueFormatter::validate(QString &input, int &) const {
  return isPartialStringValid(input) ? Acceptable : Invalid;
}
