/*
 * Turns typed text into tag chips and keeps the text input behind the last of them. tags_ and
 * chips_ are parallel lists: an index means the same tag in both, so a change to one needs the
 * same change in the other, followed by relayout(). Typing goes through inputTextFieldChanged(),
 * which cuts the finished words off the input, offers them to the delegate and adds the accepted
 * ones. relayout() places chips and input, sizes the container and ends by reporting the input's
 * text and position to the delegate.
 */
#include "gallery/tags/TagEditorView.h"

#include "gallery/tags/TagView.h"
#include "ui/FixedGround.h"
#include "ui/Formatters.h"
#include "ui/OverlayScroller.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {
// Matches a single blank or comma, so "a, b" splits into "a", an empty piece and "b";
// inputTextFieldChanged() skips the empty ones.
const QRegularExpression &delimiters() {
  static const QRegularExpression re(QStringLiteral("[\\s,]"));
  return re;
}
} // namespace

void TagInputField::keyPressEvent(QKeyEvent *event) {
  // Tested before the base class handles the key: the Backspace that erases the last character
  // only empties the field, and it takes another one to remove a chip.
  if (event->key() == Qt::Key_Backspace && text().isEmpty()) {
    emit backspaceOnEmpty();
    return;
  }
  // Returning without the base class leaves the event accepted, so a Return that commits a word
  // does not also trigger a dialog's default button.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !text().isEmpty()) {
    emit returnOnText();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

TagEditorView::TagEditorView(QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground, true);
  setObjectName(QStringLiteral("TagEditorView"));
  setStyleSheet(QStringLiteral("#TagEditorView { border: 1px solid rgb(233,233,233); "
                               "background: white; }"));
  ui::holdGround(this, Qt::white);
  scroll_ = TagRowLayout::makeScrollArea(this, &container_);
  input_ = new TagInputField(container_);
  input_->setFrame(false);
  input_->setPlaceholderText(tr("Add tag"));
  QFont f = input_->font();
  f.setPixelSize(12);
  input_->setFont(f);
  auto *formatter = new CustomTextFieldFormatter(input_);
  formatter->setMaximumLength(50);
  input_->setValidator(formatter);
  input_->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: rgb(38,38,38); }"));
  // The box is one field to the user: a click between or below the chips
  // types into the input.
  scroll_->viewport()->installEventFilter(this);
  container_->installEventFilter(this);
  // textEdited is emitted for the user's edits but not for setText(), so the setText() calls in
  // the handlers do not start it again.
  connect(input_, &QLineEdit::textEdited, this, [this] { inputTextFieldChanged(); });
  connect(input_, &TagInputField::returnOnText, this, [this] {
    commitInput();
    scrollToInput();
  });
  connect(input_, &TagInputField::backspaceOnEmpty, this, [this] {
    if (!tags_.isEmpty())
      removeTagAtIndex(int(tags_.size()) - 1);
  });
  relayout();
}

QSize TagEditorView::contentSize() const {
  return container_->size();
}

void TagEditorView::setFont(const QFont &font) {
  if (font == input_->font())
    return;
  input_->setFont(font);
  for (TagView *chip : chips_)
    chip->setTextFont(font);
  relayout();
}

void TagEditorView::setLineSpacing(double v) {
  rows_.lineSpacing = v;
  relayout();
}

void TagEditorView::setInteritemSpacing(double v) {
  rows_.interitemSpacing = v;
  relayout();
}

void TagEditorView::addTag(const QString &text) {
  insertTag_atIndex(text, int(tags_.size()));
}

void TagEditorView::insertTag_atIndex(const QString &text, int index) {
  if (index < 0 || index > tags_.size())
    return;
  tags_.insert(index, text);
  addChipFor(text, index);
  relayout();
}

void TagEditorView::addChipFor(const QString &text, int index) {
  auto *chip = new TagView(container_);
  QFont f = chip->textFont();
  f.setPixelSize(12);
  chip->setTextFont(f);
  chip->setNeedDeleteButton(needDeleteButton_);
  chip->setupWithText(text);
  // The index is looked up at the time of the click, because inserts, removals and moves shift it
  // after the chip is made.
  connect(chip, &TagView::deleteClicked, this, [this](TagView *c) {
    const int at = int(chips_.indexOf(c));
    if (at >= 0)
      removeTagAtIndex(at);
  });
  chip->show();
  chips_.insert(index, chip);
}

void TagEditorView::removeTagAtIndex(int index) {
  if (index < 0 || index >= tags_.size())
    return;
  tags_.removeAt(index);
  TagView *chip = chips_.takeAt(index);
  chip->hide();
  // The call can come from this chip's own deleteClicked, so the object must outlive the handler;
  // hide() takes it off the screen until the event loop deletes it.
  chip->deleteLater();
  relayout();
}

void TagEditorView::removeAllTags() {
  tags_.clear();
  for (TagView *chip : std::as_const(chips_)) {
    chip->hide();
    chip->deleteLater();
  }
  chips_.clear();
  relayout();
}

void TagEditorView::moveTagAtIndex_toIndex(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= tags_.size() || to >= tags_.size())
    return;
  tags_.move(from, to);
  chips_.move(from, to);
  relayout();
}

TagView *TagEditorView::buttonForTagAtIndex(int index) const {
  return index >= 0 && index < chips_.size() ? chips_.at(index) : nullptr;
}

// Chip frames are in container_'s coordinates, so the point has to be too: it counts from the top
// of the scrolled content.
int TagEditorView::indexForTagAtScrollViewPoint(const QPoint &point) const {
  for (int i = 0; i < chips_.size(); ++i)
    if (chips_.at(i)->geometry().contains(point))
      return i;
  return -1;
}

void TagEditorView::inputTextFieldChanged() {
  const QString text = input_->text();
  QStringList pieces = text.split(delimiters());
  const QString last = pieces.takeLast(); // the unfinished word
  if (pieces.isEmpty())
    return relayout();
  // Shortened before any chip is added, because addTag() lays out and reports the input's text.
  // "red,blue gr" leaves "gr" here and offers "red" and "blue"; a refused word is gone from the
  // input as well.
  input_->setText(last);
  bool changed = false;
  for (const QString &piece : std::as_const(pieces)) {
    if (piece.isEmpty())
      continue;
    if (delegate_ && !delegate_->tagsView_shouldAddTagWithText(this, piece))
      continue;
    addTag(piece);
    changed = true;
    if (delegate_)
      delegate_->tagsViewDidChange(this);
  }
  // When a chip was added, addTag() has already done the layout with the shortened text.
  if (!changed)
    relayout();
  scrollToInput();
}

void TagEditorView::commitInput() {
  if (input_->text().isEmpty())
    return;
  // The added blank finishes the last word: "red " splits into "red" and an empty remainder, which
  // clears the input.
  input_->setText(input_->text() + ' ');
  inputTextFieldChanged();
}

void TagEditorView::scrollToInput() {
  QTimer::singleShot(50, this, [this] { scroll_->ensureWidgetVisible(input_, 0, 5); });
}

void TagEditorView::resizeEvent(QResizeEvent *) {
  relayout();
}

void TagEditorView::mousePressEvent(QMouseEvent *event) {
  input_->setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

bool TagEditorView::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonPress &&
      (watched == container_ || watched == scroll_->viewport()))
    input_->setFocus(Qt::MouseFocusReason);
  return QWidget::eventFilter(watched, event);
}

void TagEditorView::relayout() {
  scroll_->setGeometry(rect().adjusted(1, 1, -1, -1));
  const int width = TagRowLayout::rowWidth(this, 60);
  const TagRowLayout::Result placed = rows_.placeChips(chips_, width);
  const int fieldHeight = 26;
  // The slack of two letters and 10 px sends the input to a row of its own before its text fills
  // the space left beside the chips.
  const int fitted = input_->fontMetrics().horizontalAdvance(input_->text() + "MM") + 10;
  QRect field;
  int content = placed.contentHeight;
  if (chips_.isEmpty()) {
    field = QRect(5, 3, width - 10, fieldHeight);
    content = fieldHeight + 6;
  } else if (!rows_.fitsAfter(placed.last, fitted, width, 50)) {
    // bottom() is the last pixel inside the frame, hence the + 1. After a chip at y 5, 24 high,
    // with rows 5 apart, y is 28 + 1 + 5 = 34 and the content 34 + 24 + 5 = 63; the field starts
    // at 33, as it is 2 px higher than a chip.
    const int y = placed.last.bottom() + 1 + int(rows_.lineSpacing);
    field = QRect(5, y - 1, width - 10, fieldHeight);
    content = y + rows_.chipHeight + 5;
  } else {
    const int x = placed.last.right() + 1 + int(rows_.interitemSpacing);
    field = QRect(x, placed.last.y() - 1, width - x - 5, fieldHeight);
  }
  input_->setGeometry(field);
  container_->resize(width, std::max(content, height() - 2));
  // Comes last, so that the position is the new one. A delegate that changes tags or spacing from
  // this call enters relayout() again.
  if (delegate_)
    delegate_->tagsViewTextDidChange_text_location(this, input_->text(),
                                                   input_->mapTo(this, QPoint(0, 0)));
}
