#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class QLabel;
class QToolButton;

// One tag chip: its text on a filled background with 3 pt corners, and an
// optional delete button. w + 10 wide without the button, w + 32 with it
// (w: the text's width in the chip's font), 24 high.
class TagView : public QWidget {
  Q_OBJECT
public:
  explicit TagView(QWidget *parent = nullptr);

  void setupWithText(const QString &text);
  QString tagText() const;
  void setTagText(const QString &text) { setupWithText(text); }

  QFont textFont() const { return textFont_; }
  void setTextFont(const QFont &font);
  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor &color);
  QColor tagColor() const { return tagColor_; }
  void setTagColor(const QColor &color);
  bool needDeleteButton() const { return needDeleteButton_; }
  void setNeedDeleteButton(bool need);

  QLabel *labelText() const { return label_; }
  QToolButton *button() const { return button_; }

  static QSizeF widthOfString_withFont(const QString &text, const QFont &font);

signals:
  void deleteClicked(TagView *chip);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QLabel *label_;
  QToolButton *button_;
  QFont textFont_;
  QColor textColor_ = QColor::fromRgbF(0.15f, 0.15f, 0.15f);
  QColor tagColor_ = QColor::fromRgbF(0.95f, 0.95f, 0.95f);
  bool needDeleteButton_ = false;
};
