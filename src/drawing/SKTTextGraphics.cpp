/*
 * Keeps a rich text document for each text graphic and ties it to the graphic's bounds, drawing,
 * undo and in-place editor. The document is created on first use and editors work on it directly,
 * so typing lands in the graphic at once; except in steps, an edit then queues a resize to the
 * text's height. Two flags, switched inside changeUndoKeys around a change, decide whether
 * contents and bounds are observed for undo. Steps take their side and number from the shared
 * EditorState, and their editor filters what is typed.
 */
#include "drawing/SKTTextGraphics.h"

#include "appcore/EditorState.h"
#include "drawing/DrawingStrings.h"
#include "drawing/SKTGraphicProperties.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>

#include <cmath>

namespace {
const QString kContents = QStringLiteral("contents");
const QString kUndoContents = QStringLiteral("undoContents");
// Layout width for a graphic that has no width yet, large enough that lines do not wrap.
constexpr double kUnlimited = 10000000;
// Accepts ASCII digits only, unlike QChar::isDigit, which also takes digits of other scripts.
bool isDecimalDigit(QChar c) {
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

SKTRestrictedTextDocument *SKTRestrictedTextDocument::cloneRestricted(QObject *parent) const {
  auto *copy = new SKTRestrictedTextDocument(parent);
  // A fragment carries text and its formats but not these document-wide settings, so they are
  // copied separately.
  copy->setDefaultFont(defaultFont());
  copy->setDocumentMargin(documentMargin());
  copy->setDefaultTextOption(defaultTextOption());
  QTextCursor(copy).insertFragment(QTextDocumentFragment(this));
  return copy;
}

// The document is a child of this object and is deleted after this body runs, so views still open
// must let go of it first. Views already destroyed have become null in their QPointer.
SKTTextGraphic::~SKTTextGraphic() {
  for (const auto &view : editingViews_)
    if (view)
      view->setDocument(nullptr);
}

// Takes ownership of the document and deletes the previous one. The signal is connected last, so
// text loaded before adoption does not queue a resize. The handler is virtual, which lets SKTStep
// ignore edits.
void SKTTextGraphic::adoptContents(SKTRestrictedTextDocument *document) {
  delete contents_;
  contents_ = document;
  contents_->setParent(this);
  contents_->setDocumentMargin(0);
  connect(contents_, &QTextDocument::contentsChanged, this,
          [this] { textStorageDidProcessEditing(); });
}

QTextDocument *SKTTextGraphic::contents() {
  if (!contents_) {
    auto *document = new SKTRestrictedTextDocument();
    document->setDefaultFont(textFont());
    adoptContents(document);
  }
  return contents_;
}

// Leaves the shared document laid out at this width. The result is no wider than the text needs:
// text with an ideal width of 80 laid out at 200 reports 80.
QSizeF SKTTextGraphic::layoutSize(double width) {
  QTextDocument *document = contents();
  document->setTextWidth(width);
  const QSizeF size = document->documentLayout()->documentSize();
  return QSizeF(std::min(document->idealWidth(), width), size.height());
}

QSizeF SKTTextGraphic::naturalSize() {
  const QSizeF used = layoutSize(bounds().width() > 0 ? bounds().width() : kUnlimited);
  // The extra 10 is added to the height only: text using 80 by 15 gives 80 by 25.
  return QSizeF(used.width(), used.height() + 10);
}

void SKTTextGraphic::makeNaturalSize() {
  const QSizeF size = naturalSize();
  setBounds(QRectF(bounds().topLeft(), size));
}

void SKTTextGraphic::setHeightToMatchContents() {
  const double height = naturalSize().height();
  // While the flag is up, bounds is dropped from the keys observed for undo, so growth caused by
  // typing is not recorded as a change of bounds. The width stays as it was.
  changeUndoKeys([this] { boundsBeingChangedToMatchContents_ = true; });
  setBounds(QRectF(bounds().x(), bounds().y(), bounds().width(), height));
  changeUndoKeys([this] { boundsBeingChangedToMatchContents_ = false; });
}

void SKTTextGraphic::textStorageDidProcessEditing() {
  // Waits for the event loop, so the bounds do not change in the middle of the document's own
  // signal. With this as context, the call is dropped if the graphic is deleted first.
  QTimer::singleShot(0, this, [this] { setHeightToMatchContents(); });
}

QRectF SKTTextGraphic::drawingBounds() const {
  // The extra unit on each side covers the frame drawn around a graphic being edited, which would
  // otherwise be clipped.
  return SKTGraphic::drawingBounds().united(bounds().adjusted(-1, -1, 1, 1));
}

std::optional<SKTBezierPath> SKTTextGraphic::bezierPathForDrawing(QPainter *) {
  SKTBezierPath path;
  path.path.addRect(bounds());
  path.lineWidth = strokeWidth();
  setGraphicPath(path);
  return path;
}

void SKTTextGraphic::drawTextInRect(QPainter &painter, const QRectF &rect, double yOffset) {
  QTextDocument *document = contents();
  document->setTextWidth(rect.width());
  painter.save();
  // The clip comes before the translation because rect is in canvas coordinates, while the layout
  // draws from 0,0.
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.translate(rect.x(), rect.y() + yOffset);
  QAbstractTextDocumentLayout::PaintContext context;
  // The palette colour reaches only text that has no colour of its own in its format.
  context.palette.setColor(QPalette::Text, fontColor().isValid() ? fontColor() : Qt::black);
  document->documentLayout()->draw(&painter, context);
  painter.restore();
}

void SKTTextGraphic::applyTextFontIfNeeded(std::optional<double> pointSize) {
  if (!hasContents())
    return;
  QFont font = textFont();
  // A font without a family counts as not set.
  if (font.family().isEmpty())
    font = QFont(QStringLiteral("Arial"), 22);
  if (pointSize)
    font.setPointSizeF(*pointSize);
  const QFont current = QTextCursor(contents()).charFormat().font();
  QTextCursor first(contents());
  first.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  // Spares rewriting the formats on each repaint. Only the start of the text is compared, not the
  // fonts further on.
  if (first.charFormat().font() == font && current == font)
    return;
  QTextCursor all(contents());
  all.select(QTextCursor::Document);
  QTextCharFormat format;
  format.setFont(font);
  // Otherwise contentsChanged would queue a resize from within painting.
  const QSignalBlocker blocker(contents()); // not an edit of the text
  all.mergeCharFormat(format);
  contents()->setDefaultFont(font);
}

void SKTTextGraphic::drawContentsInView_isBeingCreateOrEdited(QPainter &painter, bool editing) {
  // Dereferenced below without a check, so an override used here must return a path.
  const std::optional<SKTBezierPath> path = bezierPathForDrawing(&painter);
  painter.save();
  painter.fillPath(path->path, Qt::white);
  if (isDrawingStroke())
    painter.strokePath(path->path, path->pen(strokeColor()));
  painter.restore();
  // During editing the transparent QTextEdit shows the text; drawing it here as well would double
  // it.
  if (!editing) {
    if (hasContents())
      drawTextInRect(painter, bounds(), 0);
    return;
  }
  applyTextFontIfNeeded(std::nullopt);
  painter.save();
  painter.setPen(QPen(knobColor(), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(bounds().adjusted(-1, -1, 1, 1));
  painter.restore();
}

QTextEdit *SKTTextGraphic::makeEditingView(const QRectF &superviewBounds) {
  auto *view = new QTextEdit();
  // The view shares the graphic's document rather than a copy, so there is nothing to write back
  // when editing ends.
  view->setDocument(contents());
  view->setGeometry(bounds().toRect());
  view->setFrameStyle(0);
  view->setAutoFillBackground(false);
  view->viewport()->setAutoFillBackground(false);
  view->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setCurrentFont(textFont());
  view->setTextColor(fontColor().isValid() ? fontColor() : Qt::black);
  // Equal minimum and maximum widths fix the width. The height may grow to the bottom of the
  // superview: with a height of 600 and a top at 450, 150 remain.
  view->setMinimumSize(int(bounds().width()), 0);
  view->setMaximumSize(int(bounds().width()),
                       int(std::max(0.0, superviewBounds.height() - bounds().y())));
  view->moveCursor(QTextCursor::End);
  editingViews_.append(view);
  return view;
}

QWidget *SKTTextGraphic::newEditingViewWithSuperviewBounds(const QRectF &superviewBounds) {
  return makeEditingView(superviewBounds);
}

void SKTTextGraphic::finalizeEditingView(QWidget *editingView) {
  auto *view = qobject_cast<QTextEdit *>(editingView);
  if (!view)
    return;
  // Taken off the list so that later bounds changes no longer move this view.
  editingViews_.removeAll(view);
  // Let go of the contents: the view gets a document of its own.
  view->setDocument(nullptr);
}

void SKTTextGraphic::updateEditingViewFrames() {
  for (const auto &view : editingViews_)
    if (view)
      view->setGeometry(bounds().toRect());
}

QVariantMap SKTTextGraphic::properties() const {
  QVariantMap map = SKTGraphic::properties();
  // A graphic without a document writes an empty string, which initWithProperties skips, so none
  // is created on loading either.
  map.insert(kContents, contents_ ? contents_->toHtml() : QString());
  return map;
}

void SKTTextGraphic::initWithProperties(const QVariantMap &map) {
  SKTGraphic::initWithProperties(map);
  const QVariant value = map.value(kContents);
  // A value that is not a string, is empty or is too long leaves the contents as they are. The
  // length is checked before the HTML is parsed.
  if (value.typeId() == QMetaType::QString &&
      value.toString().size() <= SKTGraphicProperties::MaxContentsLength &&
      !value.toString().isEmpty()) {
    auto *document = new SKTRestrictedTextDocument();
    document->setDefaultFont(textFont());
    document->setHtml(value.toString());
    adoptContents(document);
  }
}

void SKTTextGraphic::copyFieldsTo(SKTGraphic &other) const {
  SKTGraphic::copyFieldsTo(other);
  // The cast is unchecked, so other must be a text graphic. It gets a clone because each graphic
  // deletes its own document.
  if (contents_)
    static_cast<SKTTextGraphic &>(other).adoptContents(contents_->cloneRestricted());
}

QString SKTTextGraphic::undoContents() const {
  return contents_ ? contents_->toHtml() : QString();
}

void SKTTextGraphic::setUndoContents(const QString &html) {
  setScriptingContents(html, true);
}

void SKTTextGraphic::setScriptingContents(const QString &text, bool isRichText) {
  // The flag adds undoContents to the observed keys, so it must be up before the announcement and
  // come down after it. Typing does not raise it. Undo sets the key back through this same method,
  // so the reversal is announced too.
  changeUndoKeys([this] { contentsBeingChangedByScripting_ = true; });
  const QString old = undoContents();
  if (isRichText)
    contents()->setHtml(text);
  else
    contents()->setPlainText(text);
  const QString now = undoContents();
  // Compared as HTML, so setting equal contents announces nothing.
  if (old != now)
    announce(kUndoContents, old, now);
  changeUndoKeys([this] { contentsBeingChangedByScripting_ = false; });
}

QVariant SKTTextGraphic::valueForKey(const QString &key) const {
  if (key == kUndoContents)
    return undoContents();
  return SKTGraphic::valueForKey(key);
}

void SKTTextGraphic::setValueForKey(const QString &key, const QVariant &value) {
  if (key == kUndoContents)
    setUndoContents(value.toString());
  else
    SKTGraphic::setValueForKey(key, value);
}

QSet<QString> SKTTextGraphic::keysForValuesToObserveForUndo() const {
  QSet<QString> keys = SKTGraphic::keysForValuesToObserveForUndo();
  if (contentsBeingChangedByScripting_)
    keys.insert(kUndoContents);
  // This removal is what keeps automatic height changes out of undo.
  if (boundsBeingChangedToMatchContents_)
    keys.remove(QStringLiteral("bounds"));
  return keys;
}

QString SKTTextGraphic::presentablePropertyNameForKey(const QString &key) {
  if (key == kUndoContents)
    return drawing::localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Text"));
  return SKTGraphic::presentablePropertyNameForKey(key);
}

// ---- Text box and caption ----

QSizeF SKTText::sizeForClick() const {
  // One line plus the same 10 that naturalSize adds: a font height of 17.3 gives 18 + 10 = 28.
  return {ClickWidth, std::ceil(QFontMetricsF(textFont()).height()) + 10};
}

void SKTText::setBounds(const QRectF &bounds) {
  SKTGraphic::setBounds(bounds);
  // A height change that follows typing leaves the open editors' frames alone; other changes move
  // them along.
  if (!boundsBeingChangedToMatchContents())
    updateEditingViewFrames();
}

void SKTCaptionText::setBounds(const QRectF &r) {
  QRectF bounds = r;
  // An all-zero rectangle is kept as it is; otherwise 60 by 20 becomes 100 by 40.
  if (r != QRectF(0, 0, 0, 0)) {
    bounds.setWidth(std::max(r.width(), MinimumWidth));
    bounds.setHeight(std::max(r.height(), MinimumHeight));
  }
  SKTGraphic::setBounds(bounds);
  updateEditingViewFrames();
}

// ---- Step ----

void SKTStep::setBounds(const QRectF &r) {
  // Returns before the shared state is touched, so clearing a step's bounds does not alter the
  // common size.
  if (r == QRectF(0, 0, 0, 0)) {
    SKTGraphic::setBounds(r);
    return;
  }
  EditorState &state = EditorState::shared();
  // Only a width above 51 sets the shared size; a smaller one takes it over. With a shared size of
  // 120, a width of 30 gives a 120 by 120 step, while a width of 500 stores and uses 400.
  if (r.width() > 51)
    state.stepRadius = r.width();
  const double side = std::clamp(state.stepRadius, MinimumSide, MaximumSide);
  state.stepRadius = side;
  SKTGraphic::setBounds(QRectF(r.x(), r.y(), side, side));
  if (!boundsBeingChangedToMatchContents())
    updateEditingViewFrames();
}

std::optional<SKTBezierPath> SKTStep::bezierPathForDrawing(QPainter *) {
  SKTBezierPath path;
  path.path.addEllipse(bounds());
  path.lineWidth = strokeWidth();
  setGraphicPath(path);
  return path;
}

void SKTStep::drawContentsInView_isBeingCreateOrEdited(QPainter &painter, bool editing) {
  const std::optional<SKTBezierPath> path = bezierPathForDrawing(&painter);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path->path, fillColor());
  if (isDrawingStroke())
    painter.strokePath(path->path, path->pen(strokeColor()));
  painter.restore();
  if (editing) {
    // The editor uses a fixed size of 22 points; the size that scales with the circle is applied
    // when drawing outside editing.
    applyTextFontIfNeeded(22);
    painter.save();
    painter.setPen(QPen(knobColor(), 1));
    painter.drawRect(bounds().adjusted(-1, -1, 1, 1));
    painter.restore();
    return;
  }
  if (!hasContents())
    return;
  QTextCursor all(contents());
  all.select(QTextCursor::Document);
  QTextCharFormat format;
  // Follows the circle's width: a side of 100 gives 44 points.
  format.setFontPointSize(numberFontSize(bounds().width()));
  {
    // Drawing rewrites formats in the document itself, which must not be reported as an edit.
    const QSignalBlocker blocker(contents());
    all.mergeCharFormat(format);
    QTextOption option = contents()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    contents()->setDefaultTextOption(option);
    // A block's own alignment, such as one from loaded HTML, wins over the document default, so
    // each block is set as well.
    for (QTextBlock block = contents()->begin(); block.isValid(); block = block.next()) {
      QTextCursor cursor(block);
      QTextBlockFormat blockFormat = block.blockFormat();
      blockFormat.setAlignment(Qt::AlignHCenter);
      cursor.setBlockFormat(blockFormat);
    }
  }
  // Measured only now, since the new font size changes the height. In a circle of 100, text 50
  // high starts at 25; taller text gets a negative offset and is clipped equally at top and
  // bottom.
  const double usedHeight = layoutSize(bounds().width()).height();
  const double y = bounds().height() / 2 - usedHeight / 2;
  drawTextInRect(painter, bounds(), y);
}

QWidget *SKTStep::newEditingViewWithSuperviewBounds(const QRectF &superviewBounds) {
  // Read before a number is filled in below.
  const bool empty = !hasContents();
  QTextEdit *view = makeEditingView(superviewBounds);
  view->setUndoRedoEnabled(false);
  view->setAlignment(Qt::AlignHCenter);
  if (empty) {
    EditorState &state = EditorState::shared();
    // Opening the editor on an empty step already uses up a number. The text is read back from the
    // state, so it shows what the setter stored.
    state.setStepIncrementCounter(qint64(state.stepCounter) + 1);
    view->setPlainText(QString::number(state.stepCounter));
    view->selectAll();
    view->setAlignment(Qt::AlignHCenter);
  }
  view->moveCursor(QTextCursor::End);
  // Connected after the first number is filled in, so that text does not pass through the filter.
  connect(view, &QTextEdit::textChanged, view, [view] {
    const QString text = view->toPlainText();
    const QString filtered = textAfterEdit(text);
    if (filtered != text) {
      // Without this, setPlainText would emit textChanged and run the handler again.
      const QSignalBlocker blocker(view);
      view->setPlainText(filtered);
      view->setAlignment(Qt::AlignHCenter);
      view->moveCursor(QTextCursor::End);
    }
  });
  return view;
}

void SKTStep::finalizeEditingView(QWidget *editingView) {
  if (auto *view = qobject_cast<QTextEdit *>(editingView)) {
    const QString text = view->toPlainText();
    const QString final = textAtEndOfEditing(text);
    // Must happen before the base class detaches the view, while its document is still the
    // graphic's contents.
    if (final != text)
      view->setPlainText(final);
  }
  SKTTextGraphic::finalizeEditingView(editingView);
}

QString SKTStep::textAfterEdit(const QString &text) {
  // Keeps typing to three characters: "1234" goes back to "123", and the counter is not touched.
  if (text.size() >= 4)
    return text.left(text.size() - 1);
  if (text.isEmpty())
    return text;
  // Trims non-digits from both ends but keeps those in between: "a7b" becomes "7", while "1a2"
  // stays.
  qsizetype first = 0, last = text.size() - 1;
  while (first <= last && !isDecimalDigit(text[first]))
    ++first;
  while (last >= first && !isDecimalDigit(text[last]))
    --last;
  EditorState &state = EditorState::shared();
  // No digit at all: the current number is put back.
  if (first > last)
    return QString::number(state.stepCounter);
  const QString kept = text.mid(first, last - first + 1);
  qsizetype digits = 0;
  while (digits < kept.size() && isDecimalDigit(kept[digits]))
    ++digits;
  // The counter follows the leading run of digits only, so "1a2" sets it to 1.
  state.setStepIncrementCounter(kept.left(digits).toLongLong());
  return kept;
}

QString SKTStep::textAtEndOfEditing(const QString &text) {
  // textAfterEdit lets an empty text stand so that the number can be cleared while typing; the
  // current counter fills in only at the end.
  if (text.isEmpty())
    return QString::number(EditorState::shared().stepCounter);
  return text;
}
