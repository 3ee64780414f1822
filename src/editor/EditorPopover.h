#pragma once

#include <QFrame>
#include <QPointer>

class QAbstractButton;

// A popover: a small framed panel attached under a toolbar button, inside
// the editor window. An application-defined popover stays until it is
// closed; a transient one also closes on a click anywhere outside it.
class EditorPopover : public QFrame {
  Q_OBJECT
public:
  enum class Behaviour { ApplicationDefined, Transient };
  EditorPopover(QWidget *content, Behaviour behaviour, QWidget *window);

  QWidget *contentViewController() const { return content_; }
  bool isShown() const { return isVisible(); }
  // Shows it under the anchor button, kept inside the window.
  void showRelativeTo(QAbstractButton *anchor);
  void performClose();

Q_SIGNALS:
  void closed();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QPointer<QWidget> content_;
  Behaviour behaviour_;
};
