#pragma once

#include "drawing/DrawingError.h"
#include "drawing/SKTBezierPath.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QWidget;
class SKTDocument;
class SKTGraphic;

using SKTGraphicPtr = std::shared_ptr<SKTGraphic>;
using SKTGraphicList = QList<SKTGraphicPtr>;

// What the program knows of one graphic class without an instance: its
// name (also the pasteboard's "className"), how to make one, and its class
// operations.
struct SKTGraphicClass {
  QString name;
  std::function<SKTGraphicPtr()> make;
  int creationSizingHandle = 8;
  std::function<QCursor()> creationCursor;
  std::function<QString(const QString &)> presentablePropertyNameForKey;
};

// Handle numbers; position names refer to the flipped canvas.
enum SKTGraphicHandle {
  SKTGraphicNoHandle = 0,
  SKTGraphicUpperLeftHandle = 1,
  SKTGraphicUpperMiddleHandle = 2,
  SKTGraphicUpperRightHandle = 3,
  SKTGraphicMiddleLeftHandle = 4,
  SKTGraphicMiddleRightHandle = 5,
  SKTGraphicLowerLeftHandle = 6,
  SKTGraphicLowerMiddleHandle = 7,
  SKTGraphicLowerRightHandle = 8,
  // Two-point kinds.
  SKTBeginPointHandle = 1,
  SKTEndPointHandle = 2,
};

// Base of every annotation on the canvas. Canvas coordinates are flipped:
// the origin is the upper-left corner and y grows downward.
//
// Every undoable change goes through the property setters (or through
// setValueForKey(), which routes to them); each setter emits
// propertyChanged(key, old, new) for the key and for the keys that depend on
// it, which is what the document records for undo. drawingBoundsChanged()
// and drawingContentsChanged() tell a view what to redraw.
class SKTGraphic : public QObject {
  Q_OBJECT
  Q_PROPERTY(QRectF bounds READ bounds WRITE setBounds)
  Q_PROPERTY(bool drawingFill READ isDrawingFill WRITE setDrawingFill)
  Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor)
  Q_PROPERTY(bool drawingStroke READ isDrawingStroke WRITE setDrawingStroke)
  Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor)
  Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth)
  Q_PROPERTY(double xPosition READ xPosition WRITE setXPosition)
  Q_PROPERTY(double yPosition READ yPosition WRITE setYPosition)
  Q_PROPERTY(double width READ width WRITE setWidth)
  Q_PROPERTY(double height READ height WRITE setHeight)
public:
  // The plain initialiser: the field values of a graphic made without a
  // style (filling off, white fill, accent-pink stroke).
  SKTGraphic();
  ~SKTGraphic() override;

  // ---- Classes ----
  QString className() const;
  static const SKTGraphicClass *graphicClass(const QString &className);
  static QStringList graphicClassNames(); // what the tools create, in tool-row order
  // A new graphic of that class by its plain initialiser, or null.
  static SKTGraphicPtr create(const QString &className);
  // The canvas's initialiser: given colours and font, or clear fill, red
  // stroke and font colour, "Arial" 22.
  static SKTGraphicPtr createWithStyle(const QString &className, const QColor &fillColor,
                                       const QColor &strokeColor, const QColor &fontColor,
                                       const std::optional<QFont> &font);
  void initWithFillColor_StrokeColor_andFontColor_andFont(const QColor &fillColor,
                                                          const QColor &strokeColor,
                                                          const QColor &fontColor,
                                                          const std::optional<QFont> &font);
  // A graphic of the same class with every field of this one.
  SKTGraphicPtr copy() const;

  // ---- Property dictionary ----
  // Keys: see SKTGraphicProperties.h. properties() writes every field;
  // initWithProperties() reads every key of the right type and skips the
  // others.
  virtual QVariantMap properties() const;
  virtual void initWithProperties(const QVariantMap &properties);
  QString description() const;

  // ---- Plain accessors ----
  QRectF bounds() const { return bounds_; }
  virtual void setBounds(const QRectF &bounds);
  double xPosition() const { return bounds_.x(); }
  double yPosition() const { return bounds_.y(); }
  double width() const { return bounds_.width(); }
  double height() const { return bounds_.height(); }
  void setXPosition(double x);
  void setYPosition(double y);
  void setWidth(double w);
  void setHeight(double h);

  virtual bool isDrawingFill() const { return drawingFill_; }
  void setDrawingFill(bool on);
  QColor fillColor() const { return fillColor_; }
  void setFillColor(const QColor &color);
  virtual bool isDrawingStroke() const { return drawingStroke_; }
  void setDrawingStroke(bool on);
  QColor strokeColor() const { return strokeColor_; }
  void setStrokeColor(const QColor &color);
  double strokeWidth() const { return strokeWidth_; }
  void setStrokeWidth(double width);

  QColor fontColor() const { return fontColor_; }
  void setFontColor(const QColor &color) { fontColor_ = color; }
  void setScriptingFontColor(const QColor &color) { fontColor_ = color; }
  // Creates, stores and returns "Arial" 22 when no font is set.
  QFont textFont();
  QFont textFont() const;
  bool hasTextFont() const { return font_.has_value(); }
  virtual void setTextFont(const QFont &font) { font_ = font; }

  double magnificationRatio() const { return magnificationRatio_; }
  void setMagnificationRatio(double ratio) { magnificationRatio_ = ratio; }
  double eraserSize() const { return eraserSize_; }
  void setEraserSize(double size) { eraserSize_ = size; }
  double pixelateSize() const { return pixelateSize_; }
  void setPixelateSize(double size) { pixelateSize_ = size; }
  int getMagnifyIndex() const { return magnifyIndex_; }
  void setMagnifyIndex(int index) { magnifyIndex_ = index; }
  int getPixelateIndex() const { return pixelateIndex_; }
  void setPixelateIndex(int index) { pixelateIndex_ = index; }
  double getRotationDegree() const { return rotationDegree_; }
  void setRotationDegree(double degrees) { rotationDegree_ = degrees; }
  QString getWatermarkUrl() const { return watermarkImageUrl_; }
  virtual void setWatermarkUrl(const QString &reference) { watermarkImageUrl_ = reference; }

  SKTDocument *scriptingContainer() const { return scriptingContainer_; }
  void setScriptingContainer(SKTDocument *document) { scriptingContainer_ = document; }

  // ---- Geometry and drawing ----
  virtual QRectF drawingBounds() const;
  // The path to fill and stroke, stored as graphicPath(). Kinds that paint
  // while building their path paint into `context` when it is given.
  virtual std::optional<SKTBezierPath> bezierPathForDrawing(QPainter *context = nullptr);
  virtual void drawContentsInView_isBeingCreateOrEdited(QPainter &painter, bool beingEdited);
  virtual void drawHandlesInView(QPainter &painter);
  void drawHandleInView_atPoint(QPainter &painter, const QPointF &point) const;
  std::optional<SKTBezierPath> graphicPath() const { return graphicPath_; }
  void setGraphicPath(const std::optional<SKTBezierPath> &path) { graphicPath_ = path; }
  // Side of a handle's square: 11, or strokeWidth + 2 from width 9 up.
  double handleSide() const;
  QRectF handleRect(const QPointF &point) const;
  // The hover area the canvas keeps for this graphic: bounds grown by 6.
  QRectF trackingRect() const;

  // ---- Hit testing and editing ----
  virtual bool isContentsUnderPoint(const QPointF &point) const;
  virtual int handleUnderPoint(const QPointF &point) const;
  bool isHandleAtPoint_underPoint(const QPointF &handlePoint, const QPointF &point) const;
  virtual QPointF handlePoint(int handle) const;
  virtual int resizeByMovingHandle_toPoint(int handle, const QPointF &point);
  virtual void flipHorizontally() {}
  virtual void flipVertically() {}
  virtual bool canMakeNaturalSize() const;
  virtual void makeNaturalSize();
  virtual void setColor(const QColor &color);
  virtual bool canSetDrawingFill() const { return true; }
  virtual bool canSetDrawingStroke() const { return true; }
  // In-place editing; text-like kinds answer a text view the canvas shows.
  virtual QWidget *newEditingViewWithSuperviewBounds(const QRectF &superviewBounds);
  virtual void finalizeEditingView(QWidget *editingView);

  // ---- What the canvas asks a graphic about itself ----
  // The kinds the canvas treats apart; each class answers for itself.
  virtual bool isWatermark() const { return false; }
  virtual bool isCrop() const { return false; }
  virtual bool isMagnifier() const { return false; }
  virtual bool isPixelate() const { return false; }
  // Shows the background itself (magnified or pixellated), not a drawn shape.
  bool isEffect() const { return isMagnifier() || isPixelate(); }
  // Arrows: hit along their path (within a tap target), not by their bounds.
  virtual bool isHitAlongPath() const { return false; }
  // Freehand strokes: never hit by a click, not moved by drags and nudges.
  virtual bool isFreehand() const { return false; }
  // Texts, captions and steps: a double click edits them in place.
  virtual bool isTextLike() const { return false; }
  // A numbered step: a click with any drawing tool edits its number.
  virtual bool isStep() const { return false; }
  // Removed when in-place editing ends with no text (a caption stays).
  virtual bool isRemovedWhenLeftEmpty() const { return false; }
  // An arrow the editor follows with a caption text.
  virtual bool startsCaption() const { return false; }
  // The size a plain click with this kind's tool gives a new graphic at the
  // click; empty: a click without a drag makes none.
  virtual QSizeF sizeForClick() const { return {}; }

  // ---- Style setters used by the editor (through observed properties) ----
  // Refusals are reported through `error` when given and otherwise change
  // nothing.
  void setScriptingFillColor(const std::optional<QColor> &color, QString *error = nullptr);
  void setScriptingStrokeColor(const std::optional<QColor> &color, QString *error = nullptr);
  void setScriptingStrokeWidth(const std::optional<double> &width, QString *error = nullptr);
  std::optional<QColor> scriptingFillColor() const;
  std::optional<QColor> scriptingStrokeColor() const;
  std::optional<double> scriptingStrokeWidth() const;

  // ---- Key-value access and undo description ----
  virtual QVariant valueForKey(const QString &key) const;
  virtual void setValueForKey(const QString &key, const QVariant &value);
  virtual QSet<QString> keysForValuesToObserveForUndo() const;
  // Text from "UndoStrings" for an undoable key of the base, or empty.
  static QString presentablePropertyNameForKey(const QString &key);
  QString presentableNameForKey(const QString &key) const;

  // ---- Lists of graphics ----
  static QRectF boundsOfGraphics(const SKTGraphicList &graphics);
  static QRectF drawingBoundsOfGraphics(const SKTGraphicList &graphics);
  static void translateGraphics_byX_y(const SKTGraphicList &graphics, double dx, double dy);
  static void translateGraphicsForCrop_byX_y(const SKTGraphicList &graphics, double dx, double dy);
  static QList<QVariantMap> propertiesWithGraphics(const SKTGraphicList &graphics);
  static SKTGraphicList graphicsWithProperties(const QList<QVariantMap> &properties);
  // The pasteboard data form (see SKTGraphicProperties.h).
  static QByteArray pasteboardDataWithGraphics(const SKTGraphicList &graphics);
  static std::optional<SKTGraphicList>
  graphicsWithPasteboardData_error(const QByteArray &data, drawing::DrawingError *error = nullptr);

  // Moves the graphic, including what a bounds change does not move (the
  // freehand strokes' paths).
  virtual void translateForCrop(double dx, double dy);

Q_SIGNALS:
  void propertyChanged(const QString &key, const QVariant &oldValue, const QVariant &newValue);
  void undoKeysChanged(const QSet<QString> &oldKeys, const QSet<QString> &newKeys);
  void drawingBoundsChanged(const QRectF &oldBounds, const QRectF &newBounds);
  void drawingContentsChanged();

protected:
  // Runs `mutate`, then announces every key in keysAffectedByGeometry() whose
  // value changed and the change of the drawing bounds.
  void changeGeometry(const std::function<void()> &mutate);
  virtual QStringList keysAffectedByGeometry() const;
  void announce(const QString &key, const QVariant &oldValue, const QVariant &newValue);
  // Announces a change of the undoable key set around `mutate`.
  void changeUndoKeys(const std::function<void()> &mutate);
  // Copies every field into `other` (subclasses add theirs).
  virtual void copyFieldsTo(SKTGraphic &other) const;
  void storeBounds(const QRectF &bounds);
  // Assigns without announcing (inside changeGeometry()).
  void assignBounds(const QRectF &bounds) { bounds_ = bounds; }
  std::optional<SKTBezierPath> &graphicPathRef() { return graphicPath_; }

  static double appValue(float value, double fallback);
  // Colours the base drawing fills and strokes with.
  virtual QColor drawingFillColor() const;
  virtual QColor drawingStrokeColor() const;

private:
  QRectF bounds_;
  bool drawingFill_ = false;
  QColor fillColor_;
  bool drawingStroke_ = true;
  QColor strokeColor_;
  QColor fontColor_;
  double strokeWidth_ = 5;
  double magnificationRatio_ = 1;
  double eraserSize_ = 3;
  double pixelateSize_ = 10;
  std::optional<QFont> font_;
  SKTDocument *scriptingContainer_ = nullptr;
  int magnifyIndex_ = -1;
  int pixelateIndex_ = -1;
  double rotationDegree_ = 0.1;
  QString watermarkImageUrl_;
  std::optional<SKTBezierPath> graphicPath_;
};
