/*
 * Shows a small frameless panel above other windows, holding either a widget handed in or a plain
 * label. The caller gives the rectangle to sit next to, and any mouse press on the panel comes
 * back as a signal.
 */
#include "appcore/hub/StatusPopover.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

StatusPopover::StatusPopover(const QString &message, QWidget *content)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      message_(message) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFrameShape(QFrame::StyledPanel);
  setObjectName("StatusPopover");
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 10, 14, 10);
  if (content) {
    // Reparenting makes the popover the owner, so the content is deleted with it.
    content->setParent(this);
    layout->addWidget(content);
  } else {
    auto *label = new QLabel(message, this);
    label->setObjectName("instructionText");
    layout->addWidget(label);
  }
  adjustSize();
}

void StatusPopover::showNear(const QRect &anchor) {
  adjustSize();
  const QScreen *screen = QGuiApplication::primaryScreen();
  const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
  QPoint at;
  if (anchor.isValid() && !anchor.isEmpty()) {
    at = QPoint(anchor.center().x() - width() / 2, anchor.bottom() + 4);
    // With the anchor at y 1050 to 1079, a 40 high popover and avail.bottom() 1049, y starts at
    // 1083, overshoots and becomes 1050 - 40 - 4 = 1006.
    if (at.y() + height() > avail.bottom()) // tray at the bottom of the screen
      at.setY(anchor.top() - height() - 4);
  } else {
    // No tray geometry known: the top right corner, where trays usually are.
    at = QPoint(avail.right() - width() - 8, avail.top() + 8);
  }
  at.setX(qBound(avail.left(), at.x(), avail.right() - width()));
  move(at);
  show();
}

void StatusPopover::mousePressEvent(QMouseEvent *) {
  emit clicked();
}
