#pragma once

#include <QWidget>

class QLabel;
class QMenu;
class QWidgetAction;

// A menu row (130 x 30 by default): a label that may carry an icon in its
// rich text, a tick at the right, and a hover highlight. Set it as the
// default widget of a QWidgetAction; a click triggers that action and
// closes the menu.
class CustomMenuItemView : public QWidget {
  Q_OBJECT
public:
  explicit CustomMenuItemView(const QSize &size = QSize(130, 30), QWidget *parent = nullptr);

  QLabel *menuLabel() const { return menuLabel_; }
  QLabel *menuItemImage() const { return menuItemImage_; } // held, never shown
  QLabel *openInWebImageView() const { return tickView_; } // the tick

  void setAction(QWidgetAction *action) { action_ = action; }
  bool isHighlighted() const { return highlighted_; }
  bool allowsVibrancy() const { return true; }

protected:
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void setHighlighted(bool on);
  QWidgetAction *ownAction() const;
  QLabel *menuLabel_;
  QLabel *menuItemImage_;
  QLabel *tickView_;
  QWidgetAction *action_ = nullptr;
  bool highlighted_ = false;
};
