/*
 * Shows a framed panel as a child of the editor window, centred under its anchor button. A
 * transient one watches the whole application's mouse presses from showRelativeTo until
 * performClose, which also announces the closing.
 */
#include "editor/EditorPopover.h"
#include "ui/FixedGround.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

EditorPopover::EditorPopover(QWidget *content, Behaviour behaviour, QWidget *window)
    : QFrame(window), content_(content), behaviour_(behaviour) {
  setObjectName(QStringLiteral("EditorPopover"));
  setFrameShape(QFrame::StyledPanel);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral(
      "#EditorPopover { background: rgb(250,250,250); border: 1px solid rgb(180,180,180); "
      "border-radius: 6px; }"));
  ui::holdGroundInk(this, QColor(250, 250, 250));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  if (content)
    layout->addWidget(content);
  hide();
}

void EditorPopover::showRelativeTo(QAbstractButton *anchor) {
  QWidget *w = parentWidget();
  adjustSize();
  QPoint at(0, 0);
  if (anchor && w) {
    const QPoint below = anchor->mapTo(w, QPoint(anchor->width() / 2, anchor->height() + 4));
    at = QPoint(below.x() - width() / 2, below.y());
    // With a 200 wide panel, an anchor centred at 30 gives -70, moved to 0. The inner max keeps
    // the bounds in order when the window is narrower than the panel.
    at.setX(std::clamp(at.x(), 0, std::max(0, w->width() - width())));
  }
  move(at);
  show();
  raise();
  if (behaviour_ == Behaviour::Transient)
    qApp->installEventFilter(this);
}

void EditorPopover::performClose() {
  // Comes before the visibility test, so a popover already hidden with its window stops filtering
  // too.
  if (behaviour_ == Behaviour::Transient)
    qApp->removeEventFilter(this);
  if (!isVisible())
    return;
  hide();
  Q_EMIT closed();
}

bool EditorPopover::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonPress) {
    auto *target = qobject_cast<QWidget *>(watched);
    // The press is not consumed: it closes the popover and still reaches the widget clicked.
    if (target && target->isWindow() == false && target != this && !isAncestorOf(target))
      performClose();
  }
  return QFrame::eventFilter(watched, event);
}
