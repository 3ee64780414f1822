#pragma once

#include <QCursor>
#include <QLabel>
#include <QPushButton>

#include <optional>

// A button that shows its cursor (the pointing hand unless set) over its
// whole bounds.
class CustomCursorButton : public QPushButton {
  Q_OBJECT
public:
  explicit CustomCursorButton(QWidget *parent = nullptr);
  void setCustomCursor(const std::optional<QCursor> &cursor);
  std::optional<QCursor> customCursor() const { return cursor_; }

private:
  std::optional<QCursor> cursor_;
};

// A label with a cursor like CustomCursorButton's that turns orange while
// the pointer is over it.
class CustomCursorLabel : public QLabel {
  Q_OBJECT
public:
  explicit CustomCursorLabel(QWidget *parent = nullptr);
  void setCustomCursor(const std::optional<QCursor> &cursor);
  std::optional<QCursor> customCursor() const { return cursor_; }
  QColor textColour() const;

protected:
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  void setTextColour(const QColor &colour);
  std::optional<QCursor> cursor_;
};
