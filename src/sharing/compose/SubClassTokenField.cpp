/*
 * Turns typed names into removable chips, laid out in wrapping lines with the line edit after the
 * last one. Typing asks the completions function for names and shows them in a popup; a chosen
 * row, or Return, adds a token. The token list is the master state: after a change to it the chips
 * are rebuilt, placed again and textChanged is sent. The same placing code also answers the height
 * for a given width, so measuring and laying out agree.
 */
#include "sharing/compose/SubClassTokenField.h"

#include "sharing/compose/ComposePost.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStringListModel>
#include <QToolButton>

namespace {
constexpr int kMargin = 3;
constexpr int kSpacing = 4;
constexpr int kLineHeight = 24;
constexpr int kMinimumEditWidth = 90;
} // namespace

SubClassTokenField::SubClassTokenField(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("iTokenField"));
  setFocusPolicy(Qt::StrongFocus);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("tokenText"));
  edit_->setFrame(false);
  edit_->installEventFilter(this);
  setFocusProxy(edit_);
  model_ = new QStringListModel(this);
  completer_ = new QCompleter(model_, this);
  // The completer shows its model unfiltered, because the completions function has already picked
  // the names.
  completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  completer_->setWidget(edit_);
  connect(completer_, qOverload<const QString &>(&QCompleter::activated), this,
          [this](const QString &name) {
            // A completion chosen from the list becomes a token at once.
            addToken(name);
          });
  // textEdited comes only from the user's typing, so setText and clear do not open the popup;
  // textChanged still reports them.
  connect(edit_, &QLineEdit::textEdited, this, &SubClassTokenField::typed);
  connect(edit_, &QLineEdit::textChanged, this, &SubClassTokenField::textChanged);
  setMinimumHeight(kLineHeight + 2 * kMargin);
}

QString SubClassTokenField::text() const {
  return edit_->text();
}

void SubClassTokenField::setText(const QString &text) {
  edit_->setText(text);
}

void SubClassTokenField::setPlaceholderText(const QString &text) {
  edit_->setPlaceholderText(text);
}

// Without a function no popup opens and commitText adds nothing.
void SubClassTokenField::setCompletions(std::function<QStringList(const QString &)> completions) {
  completions_ = std::move(completions);
}

void SubClassTokenField::setTokens(const QStringList &tokens) {
  tokens_ = tokens;
  rebuildChips();
  Q_EMIT textChanged();
}

void SubClassTokenField::typed(const QString &text) {
  const QStringList matches =
      completions_ && !text.trimmed().isEmpty() ? completions_(text) : QStringList();
  model_->setStringList(matches);
  if (matches.isEmpty()) {
    completer_->popup()->hide();
    return;
  }
  completer_->complete(); // nothing is preselected
  // With no current row, Return falls through to commitText and takes the first match instead of a
  // row the user did not choose.
  completer_->popup()->setCurrentIndex(QModelIndex());
}

// Filters the offered names once more against the typed text, so a name offered for another reason
// is not taken. On false the text stays as typed.
bool SubClassTokenField::commitText() {
  const QString typedText = edit_->text();
  if (typedText.trimmed().isEmpty() || !completions_)
    return false;
  const QStringList matches = ComposePost::completions(completions_(typedText), typedText);
  if (matches.isEmpty())
    return false;
  addToken(matches.first());
  return true;
}

void SubClassTokenField::addToken(const QString &name) {
  tokens_ << name;
  // Clearing non-empty text already sends textChanged, at a moment when the token list holds the
  // new name but its chip does not exist yet. The signal at the end follows once the chips match.
  edit_->clear();
  model_->setStringList({});
  completer_->popup()->hide();
  rebuildChips();
  Q_EMIT textChanged();
}

void SubClassTokenField::removeToken(int index) {
  // The range check also covers the -1 that indexOf gives for an unknown chip.
  if (index < 0 || index >= tokens_.size())
    return;
  tokens_.removeAt(index);
  rebuildChips();
  Q_EMIT textChanged();
}

// Chips and tokens keep the same order, so a chip's position in chips_ is the index of its token.
void SubClassTokenField::rebuildChips() {
  qDeleteAll(chips_);
  chips_.clear();
  for (int i = 0; i < tokens_.size(); ++i) {
    auto *chip = new QToolButton(this);
    chip->setObjectName(QStringLiteral("token"));
    chip->setText(tokens_.at(i) + QStringLiteral("  \u00d7"));
    chip->setToolTip(QStringLiteral("Remove %1").arg(tokens_.at(i)));
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setStyleSheet(QStringLiteral(
        "QToolButton { background: rgb(222, 233, 250); border: 1px solid rgb(160, 185, 225);"
        " border-radius: 10px; padding: 1px 8px; color: black; }"));
    chip->setFixedHeight(kLineHeight - 3);
    connect(chip, &QToolButton::clicked, this, [this, chip] { removeToken(chips_.indexOf(chip)); });
    // A child created after its parent is on screen stays hidden until it is shown explicitly.
    chip->show();
    chips_ << chip;
  }
  place(width(), true);
  updateGeometry();
}

// Works through the chips from left to right and wraps when one would pass the right edge. For
// width 300 the edge is 297: three chips of 120 start at 3, 127 and, as 251 + 120 is too far, at 3
// on the second line. The edit follows at 127 with width 170, and the height is 27 + 24 + 3 = 54.
// With apply false nothing moves.
int SubClassTokenField::place(int width, bool apply) const {
  const int right = qMax(width - kMargin, kMargin + kMinimumEditWidth);
  int x = kMargin;
  int y = kMargin;
  for (QToolButton *chip : chips_) {
    // A chip wider than a whole line is cut to the line, so it cannot run past the edge.
    const int w = qMin(chip->sizeHint().width(), right - kMargin);
    if (x > kMargin && x + w > right) {
      x = kMargin;
      y += kLineHeight;
    }
    if (apply)
      chip->setGeometry(x, y + 1, w, kLineHeight - 3);
    x += w + kSpacing;
  }
  // The edit needs at least 90 pixels; if less is left beside the last chip, it gets a line of its
  // own.
  if (x > kMargin && x + kMinimumEditWidth > right) {
    x = kMargin;
    y += kLineHeight;
  }
  if (apply)
    edit_->setGeometry(x, y, right - x, kLineHeight);
  return y + kLineHeight + kMargin;
}

int SubClassTokenField::heightForWidth(int width) const {
  return place(width, false);
}

QSize SubClassTokenField::sizeHint() const {
  // Before the field has a width, 300 stands in, so that the hint is not computed for a column of
  // single chips.
  const int w = width() > 0 ? width() : 300;
  return {w, heightForWidth(w)};
}

void SubClassTokenField::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  place(width(), true);
}

void SubClassTokenField::mousePressEvent(QMouseEvent *event) {
  edit_->setFocus();
  edit_->end(false); // the caret goes to the end of the text
  QWidget::mousePressEvent(event);
}

void SubClassTokenField::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange)
    for (QToolButton *chip : std::as_const(chips_))
      chip->setEnabled(isEnabled());
}

bool SubClassTokenField::eventFilter(QObject *watched, QEvent *event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (completer_->popup()->isVisible() && completer_->popup()->currentIndex().isValid())
        return false; // the completer takes its chosen row
      commitText();
      Q_EMIT editingCommand();
      return true;
    case Qt::Key_Backspace:
      // Only an empty text gives Backspace to the tokens; otherwise the line edit deletes a
      // character as usual.
      if (edit_->text().isEmpty() && !tokens_.isEmpty()) {
        removeToken(int(tokens_.size()) - 1);
        Q_EMIT editingCommand();
        return true;
      }
      break;
    default:
      break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SubClassTokenField::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), isEnabled() ? Qt::white : QColor(245, 245, 245));
}
