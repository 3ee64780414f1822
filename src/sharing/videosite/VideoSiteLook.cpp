/*
 * Builds the shared title bar and applies the shared colours to views and buttons. The bar is a
 * child of the window, but the caller has to place it in a layout and connect the close button, as
 * neither happens here.
 */
#include "sharing/videosite/VideoSiteLook.h"

#include "ui/FixedGround.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace VideoSiteLook {

QColor titleBarColor() {
  return QColor::fromRgbF(0.91015625f, 0.91015625f, 0.91015625f, 1.0f);
}

QColor accentColor() {
  return QColor(232, 78, 19);
}

void paintBackground(QWidget *view, const QColor &color) {
  ui::holdGround(view, color);
}

// Both out pointers are written unconditionally, so neither may be null.
QWidget *makeTitleBar(QWidget *window, const QString &text, QLabel **title, QPushButton **close) {
  auto *bar = new QWidget(window);
  bar->setObjectName("vwTitleBar");
  bar->setFixedHeight(34);
  paintBackground(bar, titleBarColor());
  auto *label = new QLabel(text, bar);
  label->setObjectName("lblWindowTitle");
  QFont f = label->font();
  f.setBold(true);
  f.setPointSize(11);
  label->setFont(f);
  label->setStyleSheet("color: black;");
  auto *button = new QPushButton(bar);
  button->setObjectName("btnCloseWindow");
  button->setFlat(true);
  button->setFixedSize(24, 24);
  button->setToolTip(QStringLiteral("Close"));
  button->setAccessibleName(QStringLiteral("Close"));
  const QImage icon = FontManager::icon(FontName::imageClose(), QColor(90, 90, 90), QSizeF(16, 16));
  // Without an icon image the button shows a letter, so it stays visible.
  if (!icon.isNull()) {
    button->setIcon(QPixmap::fromImage(icon));
    button->setIconSize(icon.size());
  } else {
    button->setText(QStringLiteral("x"));
  }
  auto *layout = new QHBoxLayout(bar);
  layout->setContentsMargins(12, 0, 6, 0);
  // The label's stretch of 1 takes the spare width and pushes the button to the right edge.
  layout->addWidget(label, 1, Qt::AlignVCenter);
  layout->addWidget(button, 0, Qt::AlignVCenter);
  *title = label;
  *close = button;
  return bar;
}

void setButtonTitleFor_toString_withColor(QPushButton *button, const QString &title,
                                          const QColor &color) {
  button->setText(title);
  // Works on a copy of the button's own palette, so its other colour roles are kept.
  QPalette p = button->palette();
  p.setColor(QPalette::ButtonText, color);
  button->setPalette(p);
}

} // namespace VideoSiteLook
