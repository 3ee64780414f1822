#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The maker's progress window: a label and a bar, modal over the whole
// program while frames are built or written, but never blocking the event
// loop (it is opened, not run). The tray's capture items are off while it
// is up.
class MakerProgressWindow : public QDialog {
  Q_OBJECT
public:
  explicit MakerProgressWindow(QWidget *parent = nullptr);

  void showWithTitle(const QString &text);
  void setFraction(double fraction); // below 0: busy, no known fraction
  void closeWindow();
  QString text() const;

protected:
  void reject() override {} // Escape does not close it: the work goes on

private:
  QLabel *label_;
  QProgressBar *bar_;
};
