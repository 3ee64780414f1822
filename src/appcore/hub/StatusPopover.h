#pragma once

#include <QFrame>

class QLabel;

// The small note shown under the status item ("Click here to log in.",
// "Korvel is ready to use."). It stays until clicked, until the menu opens
// or until the user clicks elsewhere.
class StatusPopover : public QFrame {
  Q_OBJECT
public:
  explicit StatusPopover(const QString &message, QWidget *content = nullptr);

  QString message() const { return message_; }
  void showNear(const QRect &anchor);

signals:
  void clicked();

protected:
  void mousePressEvent(QMouseEvent *event) override;

private:
  QString message_;
};
