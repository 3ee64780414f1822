#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// A busy overlay laid over a form while a request runs: a translucent veil
// with an indeterminate bar and an optional text. It follows its parent's
// size and does not take the keyboard focus.
class BusyIndicator : public QWidget {
  Q_OBJECT
public:
  explicit BusyIndicator(QWidget *parent);

  void showIndicator(const QString &text = {});
  void hideIndicator();
  bool isShowing() const { return isVisible(); }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  QLabel *label_;
  QProgressBar *bar_;
};
