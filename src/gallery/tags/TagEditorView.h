#pragma once

#include "gallery/tags/TagRowLayout.h"

#include <QFont>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QScrollArea;
class TagView;
class TagEditorView;

// What the tag editor tells its owner; every operation is optional.
class TagEditorViewDelegate {
public:
  virtual ~TagEditorViewDelegate() = default;
  virtual bool tagsView_shouldAddTagWithText(TagEditorView *, const QString &) { return true; }
  virtual void tagsViewDidChange(TagEditorView *) {}
  // After each layout: the input's text and its position in the editor.
  virtual void tagsViewTextDidChange_text_location(TagEditorView *, const QString &,
                                                   const QPoint &) {}
};

// The input field of the tag editor: Backspace on an empty field asks for
// the last tag to go.
class TagInputField : public QLineEdit {
  Q_OBJECT
public:
  using QLineEdit::QLineEdit;
signals:
  void backspaceOnEmpty();
  void returnOnText();

protected:
  void keyPressEvent(QKeyEvent *event) override;
};

// An editable row of tag chips: typed text becomes a chip at a blank, a
// comma or Return; Backspace on an empty input removes the last chip. Chips
// wrap in rows inside a scroll area, the input after the last one. The
// input takes at most 50 characters. A click anywhere in the box puts the
// keyboard in the input.
class TagEditorView : public QWidget {
  Q_OBJECT
public:
  explicit TagEditorView(QWidget *parent = nullptr);

  QStringList tags() const { return tags_; }
  QList<TagView *> tagViews() const { return chips_; }
  TagInputField *textField() const { return input_; }
  QWidget *containerView() const { return container_; }
  QSize contentSize() const;

  void setDelegate(TagEditorViewDelegate *delegate) { delegate_ = delegate; }
  void setNeedDeleteButton(bool need) { needDeleteButton_ = need; }
  bool needDeleteButton() const { return needDeleteButton_; }
  void setFont(const QFont &font);
  QFont font() const { return input_->font(); }
  void setLineSpacing(double v);
  void setInteritemSpacing(double v);

  void addTag(const QString &text);
  void insertTag_atIndex(const QString &text, int index);
  void removeTagAtIndex(int index);
  void removeAllTags();
  void moveTagAtIndex_toIndex(int from, int to);
  TagView *buttonForTagAtIndex(int index) const;
  int indexForTagAtScrollViewPoint(const QPoint &point) const; // -1 when none

  // Makes every finished word of the input a chip; the unfinished last
  // word stays in the input.
  void inputTextFieldChanged();
  // Makes the whole input text a chip (Return, Save).
  void commitInput();

  // The frames of the last layout (tests).
  QRect inputFrame() const { return input_->geometry(); }

protected:
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void relayout();
  void addChipFor(const QString &text, int index);
  void scrollToInput();

  QStringList tags_;
  QList<TagView *> chips_;
  QScrollArea *scroll_;
  QWidget *container_;
  TagInputField *input_;
  TagRowLayout rows_;
  bool needDeleteButton_ = false;
  TagEditorViewDelegate *delegate_ = nullptr;
};
