/*
 * A menu row that does its own hover drawing and click handling, since a widget placed in a menu
 * gets neither from it. Entering and leaving flip one highlight flag, which sets both the label's
 * ink and the painted background. A release finds the row's action, closes the menus around it and
 * then triggers the action.
 */
#include "ui/CustomMenuItemView.h"

#include "ui/ColorManager.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidgetAction>

CustomMenuItemView::CustomMenuItemView(const QSize &size, QWidget *parent) : QWidget(parent) {
  resize(size);
  setMinimumSize(size);
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);

  menuLabel_ = new QLabel(this);
  menuLabel_->setGeometry(15, 0, 130, 25);
  menuLabel_->setTextFormat(Qt::RichText);

  menuItemImage_ = new QLabel; // made and held, not placed
  menuItemImage_->resize(30, 30);
  menuItemImage_->setParent(this);
  menuItemImage_->hide();

  tickView_ = new QLabel(this);
  // Placed once from the size given here: a width of 130 puts the tick at x = 108, leaving 9
  // pixels to its right.
  tickView_->setGeometry(size.width() - 22, 10, 13, 13);
  tickView_->setScaledContents(true);
  const QImage tick = FontManager::icon(FontName::imageTick(),
                                        ColorManager::colorGalleryIconDeSelect(), QSizeF(20, 20));
  tickView_->setPixmap(QPixmap::fromImage(tick));
  setHighlighted(false);
}

QWidgetAction *CustomMenuItemView::ownAction() const {
  // An action given through setAction wins; otherwise the parent menu is searched for the one
  // whose default widget is this row. Null when neither is found, and a click then only closes the
  // menus.
  if (action_)
    return action_;
  auto *menu = qobject_cast<QMenu *>(parentWidget());
  if (!menu)
    return nullptr;
  for (QAction *a : menu->actions())
    if (auto *wa = qobject_cast<QWidgetAction *>(a); wa && wa->defaultWidget() == this)
      return wa;
  return nullptr;
}

void CustomMenuItemView::setHighlighted(bool on) {
  highlighted_ = on;
  QPalette p = menuLabel_->palette();
  p.setColor(QPalette::WindowText, on ? Qt::white : Qt::black);
  menuLabel_->setPalette(p);
  update();
}

void CustomMenuItemView::enterEvent(QEnterEvent *event) {
  setHighlighted(true);
  QWidget::enterEvent(event);
}

void CustomMenuItemView::leaveEvent(QEvent *event) {
  setHighlighted(false);
  QWidget::leaveEvent(event);
}

void CustomMenuItemView::mouseReleaseEvent(QMouseEvent *event) {
  setHighlighted(false);
  // Looked up before closing, while the row still sits in its menu.
  QWidgetAction *action = ownAction();
  // Close the enclosing menus, then run the row's action.
  for (QWidget *w = parentWidget(); w; w = w->parentWidget())
    if (auto *menu = qobject_cast<QMenu *>(w))
      menu->close();
  if (action)
    action->trigger();
  // Accepted so that the release does not travel on to the parent menu.
  event->accept();
}

void CustomMenuItemView::paintEvent(QPaintEvent *) {
  if (!highlighted_)
    return;
  QPainter p(this);
  // Child labels are painted after their parent, so the text and tick stay on top of this fill.
  p.fillRect(rect(), QApplication::palette().color(QPalette::Highlight));
}
