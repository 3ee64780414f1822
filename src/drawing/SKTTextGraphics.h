#pragma once

#include "drawing/SKTGraphic.h"

#include <QPointer>
#include <QTextDocument>

class QTextEdit;

// Rich text that never loads a resource (images, style sheets) named by
// its HTML: text from the pasteboard is outside input.
class SKTRestrictedTextDocument : public QTextDocument {
  Q_OBJECT
public:
  using QTextDocument::QTextDocument;
  SKTRestrictedTextDocument *cloneRestricted(QObject *parent = nullptr) const;

protected:
  QVariant loadResource(int, const QUrl &) override { return {}; }
};

// Common ground of the graphics whose content is rich text (text box,
// caption, numbered step): the contents, their HTML form in the property
// dictionary ("contents") and for undo ("undoContents"), measuring, and the
// in-place editing view. Not a graphic class of its own.
class SKTTextGraphic : public SKTGraphic {
  Q_OBJECT
public:
  ~SKTTextGraphic() override;

  // Created on first access: empty, in the graphic's text font.
  QTextDocument *contents();
  bool hasContents() const { return contents_ && !contents_->isEmpty(); }
  QString plainText() const { return contents_ ? contents_->toPlainText() : QString(); }

  QSizeF naturalSize();
  void makeNaturalSize() override;
  bool canMakeNaturalSize() const override { return true; }
  void setHeightToMatchContents();
  virtual void textStorageDidProcessEditing();

  QRectF drawingBounds() const override;
  std::optional<SKTBezierPath> bezierPathForDrawing(QPainter *context = nullptr) override;
  // The white box with its border and, unless being edited, the text.
  void drawContentsInView_isBeingCreateOrEdited(QPainter &painter, bool beingEdited) override;
  bool isDrawingFill() const override { return false; }
  bool canSetDrawingFill() const override { return false; }
  QWidget *newEditingViewWithSuperviewBounds(const QRectF &superviewBounds) override;
  void finalizeEditingView(QWidget *editingView) override;
  bool isTextLike() const override { return true; }

  QVariantMap properties() const override;
  void initWithProperties(const QVariantMap &properties) override;
  QVariant valueForKey(const QString &key) const override;
  void setValueForKey(const QString &key, const QVariant &value) override;
  QSet<QString> keysForValuesToObserveForUndo() const override;
  static QString presentablePropertyNameForKey(const QString &key);

  // The whole contents as HTML; setting it replaces them as one undoable
  // change.
  QString undoContents() const;
  void setUndoContents(const QString &html);
  void setScriptingContents(const QString &htmlOrText, bool isRichText = true);

  bool boundsBeingChangedToMatchContents() const { return boundsBeingChangedToMatchContents_; }

  // The colour of the frame drawn around a graphic being edited.
  static QColor knobColor() { return QColor(0, 99, 225); }

protected:
  void copyFieldsTo(SKTGraphic &other) const override;
  // Lays the contents out at `width`; the document's used size.
  QSizeF layoutSize(double width);
  void drawTextInRect(QPainter &painter, const QRectF &rect, double yOffset);
  void applyTextFontIfNeeded(std::optional<double> pointSize);
  void updateEditingViewFrames();
  QTextEdit *makeEditingView(const QRectF &superviewBounds);
  QList<QPointer<QTextEdit>> editingViews_;

private:
  void adoptContents(SKTRestrictedTextDocument *document);
  SKTRestrictedTextDocument *contents_ = nullptr;
  bool contentsBeingChangedByScripting_ = false;
  bool boundsBeingChangedToMatchContents_ = false;
};

// A white text box with a border in the stroke colour.
class SKTText : public SKTTextGraphic {
  Q_OBJECT
public:
  // A click starts a one-line box this wide; typing grows its height.
  static constexpr double ClickWidth = 200;
  void setBounds(const QRectF &bounds) override;
  bool isRemovedWhenLeftEmpty() const override { return true; }
  QSizeF sizeForClick() const override;
};

// A text box never smaller than 100 x 40.
class SKTCaptionText : public SKTTextGraphic {
  Q_OBJECT
public:
  static constexpr double MinimumWidth = 100;
  static constexpr double MinimumHeight = 40;
  void setBounds(const QRectF &bounds) override;
};

// A numbered circle. Its side is the editor's shared step size, 50 to 400;
// a new step takes the next number of the editor's step counter.
class SKTStep : public SKTTextGraphic {
  Q_OBJECT
public:
  static constexpr double MinimumSide = 50;
  static constexpr double MaximumSide = 400;
  void setBounds(const QRectF &bounds) override;
  std::optional<SKTBezierPath> bezierPathForDrawing(QPainter *context = nullptr) override;
  void drawContentsInView_isBeingCreateOrEdited(QPainter &painter, bool beingEdited) override;
  bool isDrawingFill() const override { return SKTGraphic::isDrawingFill(); }
  bool canSetDrawingFill() const override { return true; }
  QWidget *newEditingViewWithSuperviewBounds(const QRectF &superviewBounds) override;
  void finalizeEditingView(QWidget *editingView) override;
  void textStorageDidProcessEditing() override {}
  bool isStep() const override { return true; }
  bool isRemovedWhenLeftEmpty() const override { return true; }
  static QCursor creationCursor() { return QCursor(Qt::ArrowCursor); }

  // The editing rules for a step's number: the text after one edit (and
  // the counter follows a typed number), and the text when editing ends.
  static QString textAfterEdit(const QString &text);
  static QString textAtEndOfEditing(const QString &text);
  // The number's font size for a side: 22 at 50, 176 at 400.
  static double numberFontSize(double side) { return std::min(1000.0, side * 22 / 50); }
};
