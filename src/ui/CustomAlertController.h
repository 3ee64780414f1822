#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;

// The sheet that asks the user to type DELETE before something is deleted.
// It decides nothing itself: it ends with 1 (confirmed) or 0 (cancelled).
// One controller per request.
class CustomAlertController : public QDialog {
  Q_OBJECT
public:
  enum ReturnCode { Cancelled = 0, Confirmed = 1 };

  explicit CustomAlertController(QWidget *parent = nullptr);

  // Shows the sheet on parent through the presenters; completion gets the
  // return code. The controller must live until then.
  void beginSheetModalForWindow(QWidget *parent, std::function<void(int)> completion);

  // The field must hold exactly "DELETE" (case and white space count);
  // otherwise the hint is shown and the sheet stays.
  void deleteButtonClicked();
  void cancelButtonClicked();

  static bool isConfirmationWord(const QString &text) { return text == QLatin1String("DELETE"); }

  QLineEdit *inputTextField() const { return input_; }
  QLabel *deleteLabel() const { return hint_; }

private:
  QLineEdit *input_;
  QLabel *hint_;
};
