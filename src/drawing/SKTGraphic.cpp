/*
 * Implements the common base of the drawable graphics: style and geometry fields, drawing,
 * handles, undo-aware setters and conversion to and from property dictionaries. Setters compare
 * old and new state and emit signals; changes that can move or grow the painted area run inside
 * changeGeometry(), which reports bounds and drawing bounds. Undo and the style setters go through
 * valueForKey() and setValueForKey(), so they take the same route as direct calls. Creating,
 * copying and reading graphics start from a class name looked up in the class registry and then
 * write the fields directly, without signals.
 */
#include "drawing/SKTGraphic.h"

#include "appcore/EditorState.h"
#include "drawing/DrawingStrings.h"
#include "drawing/SKTGraphicProperties.h"
#include "drawing/WatermarkManager.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QtDebug>

#include <cmath>

using namespace SKTGraphicProperties;

namespace {

// These names serve as dictionary keys, as keys for valueForKey() and setValueForKey(), and as the
// undo keys; changing one makes existing dictionaries lose that field.
const QString kBounds = QStringLiteral("bounds");
const QString kDrawingFill = QStringLiteral("drawingFill");
const QString kFillColor = QStringLiteral("fillColor");
const QString kDrawingStroke = QStringLiteral("drawingStroke");
const QString kStrokeColor = QStringLiteral("strokeColor");
const QString kStrokeWidth = QStringLiteral("strokeWidth");

// An invalid colour becomes an empty variant, which setValueForKey() turns back into an invalid
// colour, so "no colour" survives an undo.
QVariant colorValue(const QColor &color) {
  return color.isValid() ? QVariant::fromValue(color) : QVariant();
}

// Accepts numeric types only. Strings and booleans are refused although QVariant could convert
// them, and so are NaN and infinity.
std::optional<double> numberIn(const QVariant &value) {
  switch (value.typeId()) {
  case QMetaType::Double:
  case QMetaType::Float:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong: {
    const double v = value.toDouble();
    if (std::isfinite(v))
      return v;
    return std::nullopt;
  }
  default:
    return std::nullopt;
  }
}

// Takes a valid colour object or its text form; other types give no value, so the caller keeps
// what it has.
std::optional<QColor> colorIn(const QVariant &value) {
  if (value.typeId() == QMetaType::QColor && value.value<QColor>().isValid())
    return value.value<QColor>();
  if (value.typeId() == QMetaType::QString)
    return colorFromString(value.toString());
  return std::nullopt;
}

// The platform's point-in-rectangle rule: the maximum edges are outside and
// an empty rectangle contains nothing.
bool pointInRect(const QPointF &p, const QRectF &r) {
  return r.width() > 0 && r.height() > 0 && p.x() >= r.x() && p.x() < r.x() + r.width() &&
         p.y() >= r.y() && p.y() < r.y() + r.height();
}

// Empty rectangles are skipped, and the first real one starts the union, so the origin is not
// drawn in by accident. (0, 0, 10, 10) and (20, 5, 10, 10) give (0, 0, 30, 15); nothing to join
// gives a zero rectangle.
QRectF unionOf(const QList<QRectF> &rects) {
  QRectF result;
  bool any = false;
  for (const QRectF &r : rects) {
    if (r.width() <= 0 || r.height() <= 0)
      continue;
    if (!any) {
      result = r;
      any = true;
      continue;
    }
    const double x1 = std::min(result.left(), r.left());
    const double y1 = std::min(result.top(), r.top());
    const double x2 = std::max(result.right(), r.right());
    const double y2 = std::max(result.bottom(), r.bottom());
    result = QRectF(x1, y1, x2 - x1, y2 - y1);
  }
  return any ? result : QRectF(0, 0, 0, 0);
}

} // namespace

// Points in the area enclosed by the path count as well as those on the outline. The width is
// raised to 1 for the test, so hairlines can still be hit.
bool SKTBezierPath::strokeContains(const QPointF &p) const {
  QPainterPathStroker stroker;
  stroker.setWidth(std::max(lineWidth, 1.0));
  stroker.setCapStyle(capStyle);
  stroker.setJoinStyle(joinStyle);
  return stroker.createStroke(path).contains(p) || path.contains(p);
}

// Exactly 0 in the editor state counts as "not set": a stroke width of 0 becomes 5 in the
// constructor, while 0.5 is kept.
double SKTGraphic::appValue(float value, double fallback) {
  return value == 0.0f ? fallback : double(value);
}

SKTGraphic::SKTGraphic() {
  EditorState &state = EditorState::shared();
  fillColor_ = QColor(Qt::white);
  strokeColor_ = QColor(236, 43, 94);
  strokeWidth_ = appValue(state.strokeWidth, 5);
  magnificationRatio_ = appValue(state.magnifyRatio, 1);
  eraserSize_ = appValue(state.eraserSize, 3);
  pixelateSize_ = appValue(state.pixelateSize, 10);
}

SKTGraphic::~SKTGraphic() = default;

// Comes from Qt's meta object, so a subclass needs Q_OBJECT to report its own name and not its
// parent's. create() takes the same name.
QString SKTGraphic::className() const {
  return QString::fromLatin1(metaObject()->className());
}

// Null for a name that the registry does not know; callers have to check.
SKTGraphicPtr SKTGraphic::create(const QString &className) {
  const SKTGraphicClass *graphicClass = SKTGraphic::graphicClass(className);
  return graphicClass ? graphicClass->make() : nullptr;
}

SKTGraphicPtr SKTGraphic::createWithStyle(const QString &className, const QColor &fillColor,
                                          const QColor &strokeColor, const QColor &fontColor,
                                          const std::optional<QFont> &font) {
  SKTGraphicPtr graphic = create(className);
  if (graphic)
    graphic->initWithFillColor_StrokeColor_andFontColor_andFont(fillColor, strokeColor, fontColor,
                                                                font);
  return graphic;
}

// Switches fill and stroke on and replaces invalid colours: the fill by transparent, which the
// drawing skips, and stroke and text by red.
void SKTGraphic::initWithFillColor_StrokeColor_andFontColor_andFont(
    const QColor &fillColor, const QColor &strokeColor, const QColor &fontColor,
    const std::optional<QFont> &font) {
  drawingFill_ = true;
  fillColor_ = fillColor.isValid() ? fillColor : QColor(Qt::transparent);
  drawingStroke_ = true;
  strokeColor_ = strokeColor.isValid() ? strokeColor : QColor(255, 0, 0);
  fontColor_ = fontColor.isValid() ? fontColor : QColor(255, 0, 0);
  font_ = font ? *font : QFont(QStringLiteral("Arial"), 22);
}

// Makes a new object of the same class, then lets the virtual copyFieldsTo() fill it. Null when
// the class is not registered.
SKTGraphicPtr SKTGraphic::copy() const {
  SKTGraphicPtr graphic = create(className());
  if (graphic)
    copyFieldsTo(*graphic);
  return graphic;
}

// Overrides call this first and then add their own fields. The members are written directly, so
// the copy emits nothing.
void SKTGraphic::copyFieldsTo(SKTGraphic &other) const {
  other.bounds_ = bounds_;
  other.drawingFill_ = drawingFill_;
  other.fillColor_ = fillColor_;
  other.drawingStroke_ = drawingStroke_;
  other.strokeColor_ = strokeColor_;
  other.fontColor_ = fontColor_;
  other.strokeWidth_ = strokeWidth_;
  other.magnificationRatio_ = magnificationRatio_;
  other.eraserSize_ = eraserSize_;
  other.pixelateSize_ = pixelateSize_;
  other.font_ = font_;
  other.rotationDegree_ = rotationDegree_;
  other.watermarkImageUrl_ = watermarkImageUrl_;
}

// ---- Property dictionary ----

QVariantMap SKTGraphic::properties() const {
  QVariantMap map;
  map.insert(kBounds, stringFromRect(bounds_));
  // Stores the effective answer of the virtual getter, not the raw member: a class that is never
  // filled writes false whatever the member holds.
  map.insert(kDrawingFill, isDrawingFill());
  // Invalid colours, an unset font and an empty watermark reference are left out, and reading then
  // falls back to the defaults.
  if (fillColor_.isValid())
    map.insert(kFillColor, stringFromColor(fillColor_));
  map.insert(kDrawingStroke, isDrawingStroke());
  if (strokeColor_.isValid())
    map.insert(kStrokeColor, stringFromColor(strokeColor_));
  if (fontColor_.isValid())
    map.insert(QStringLiteral("fontColor"), stringFromColor(fontColor_));
  map.insert(kStrokeWidth, strokeWidth_);
  map.insert(QStringLiteral("magnificationRatio"), magnificationRatio_);
  map.insert(QStringLiteral("eraserSize"), eraserSize_);
  map.insert(QStringLiteral("pixelateSize"), pixelateSize_);
  map.insert(QStringLiteral("rotationDegree"), rotationDegree_);
  if (font_)
    map.insert(QStringLiteral("font"), font_->toString());
  if (!watermarkImageUrl_.isEmpty())
    map.insert(QStringLiteral("watermarkImageUrl"), watermarkImageUrl_);
  return map;
}

// Entries of the wrong type are ignored, not treated as errors. The first group of fields keeps
// its present value in that case; the second group is reset below before it is read. Nothing is
// announced, which suits a graphic that is not in a document yet.
void SKTGraphic::initWithProperties(const QVariantMap &map) {
  if (map.value(kBounds).typeId() == QMetaType::QString)
    if (const auto r = rectFromString(map.value(kBounds).toString()))
      bounds_ = *r;
  if (map.value(kDrawingFill).typeId() == QMetaType::Bool)
    drawingFill_ = map.value(kDrawingFill).toBool();
  if (const auto c = colorIn(map.value(kFillColor)))
    fillColor_ = *c;
  if (map.value(kDrawingStroke).typeId() == QMetaType::Bool)
    drawingStroke_ = map.value(kDrawingStroke).toBool();
  if (const auto c = colorIn(map.value(kStrokeColor)))
    strokeColor_ = *c;
  if (const auto w = numberIn(map.value(kStrokeWidth)))
    strokeWidth_ = *w;

  // Fields a dictionary may lack take the editor's current values.
  EditorState &state = EditorState::shared();
  magnificationRatio_ = appValue(state.magnifyRatio, 1);
  eraserSize_ = appValue(state.eraserSize, 3);
  pixelateSize_ = appValue(state.pixelateSize, 10);
  magnifyIndex_ = -1;
  pixelateIndex_ = -1;
  rotationDegree_ = 0.1;
  watermarkImageUrl_.clear();

  if (const auto c = colorIn(map.value(QStringLiteral("fontColor"))))
    fontColor_ = *c;
  if (const auto v = numberIn(map.value(QStringLiteral("magnificationRatio"))))
    magnificationRatio_ = *v;
  if (const auto v = numberIn(map.value(QStringLiteral("eraserSize"))))
    eraserSize_ = *v;
  if (const auto v = numberIn(map.value(QStringLiteral("pixelateSize"))))
    pixelateSize_ = *v;
  if (const auto v = numberIn(map.value(QStringLiteral("rotationDegree"))))
    rotationDegree_ = *v;
  const QVariant font = map.value(QStringLiteral("font"));
  // The length is checked before the text is parsed, and the font changes only if parsing
  // succeeds.
  if (font.typeId() == QMetaType::QString && font.toString().size() <= MaxFontDescriptionLength) {
    QFont f;
    if (f.fromString(font.toString()))
      font_ = f;
  }
  const QVariant watermark = map.value(QStringLiteral("watermarkImageUrl"));
  // A reference that the watermark manager does not accept leaves the field empty, as cleared
  // above.
  if (watermark.typeId() == QMetaType::QString &&
      WatermarkManager::isAcceptedReference(watermark.toString()))
    watermarkImageUrl_ = watermark.toString();
}

QString SKTGraphic::description() const {
  QStringList parts;
  const QVariantMap map = properties();
  for (auto it = map.begin(); it != map.end(); ++it)
    parts << QStringLiteral("%1 = %2").arg(it.key(), it.value().toString());
  return QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
}

// ---- Accessors ----

QFont SKTGraphic::textFont() {
  if (!font_)
    font_ = QFont(QStringLiteral("Arial"), 22);
  return *font_;
}

QFont SKTGraphic::textFont() const {
  return font_ ? *font_ : QFont(QStringLiteral("Arial"), 22);
}

void SKTGraphic::announce(const QString &key, const QVariant &oldValue, const QVariant &newValue) {
  Q_EMIT propertyChanged(key, oldValue, newValue);
}

// A subclass whose other properties follow from the geometry adds their keys here; valueForKey()
// must answer them.
QStringList SKTGraphic::keysAffectedByGeometry() const {
  return {kBounds};
}

// Takes the values before the mutation, runs it, then announces only the keys that really differ.
// The drawing bounds are compared separately, because they can change while the bounds stay the
// same, as with a thicker stroke. Both rectangles are sent, so a listener knows the old area as
// well as the new one.
void SKTGraphic::changeGeometry(const std::function<void()> &mutate) {
  const QStringList keys = keysAffectedByGeometry();
  QVariantList oldValues;
  for (const QString &key : keys)
    oldValues.append(valueForKey(key));
  const QRectF oldDrawingBounds = drawingBounds();
  mutate();
  for (int i = 0; i < keys.size(); ++i) {
    const QVariant newValue = valueForKey(keys[i]);
    if (newValue != oldValues[i])
      announce(keys[i], oldValues[i], newValue);
  }
  const QRectF newDrawingBounds = drawingBounds();
  if (newDrawingBounds != oldDrawingBounds)
    Q_EMIT drawingBoundsChanged(oldDrawingBounds, newDrawingBounds);
}

// For changes that alter which properties are undoable. The document answers undoKeysChanged() by
// replacing the key set it filters with.
void SKTGraphic::changeUndoKeys(const std::function<void()> &mutate) {
  const QSet<QString> oldKeys = keysForValuesToObserveForUndo();
  mutate();
  const QSet<QString> newKeys = keysForValuesToObserveForUndo();
  if (oldKeys != newKeys)
    Q_EMIT undoKeysChanged(oldKeys, newKeys);
}

void SKTGraphic::storeBounds(const QRectF &bounds) {
  changeGeometry([&] { bounds_ = bounds; });
}

void SKTGraphic::setBounds(const QRectF &bounds) {
  storeBounds(bounds);
}

// The single-coordinate setters go through the virtual setBounds(), so overrides see these changes
// too.
void SKTGraphic::setXPosition(double x) {
  setBounds(QRectF(x, bounds_.y(), bounds_.width(), bounds_.height()));
}
void SKTGraphic::setYPosition(double y) {
  setBounds(QRectF(bounds_.x(), y, bounds_.width(), bounds_.height()));
}
void SKTGraphic::setWidth(double w) {
  setBounds(QRectF(bounds_.x(), bounds_.y(), w, bounds_.height()));
}
void SKTGraphic::setHeight(double h) {
  setBounds(QRectF(bounds_.x(), bounds_.y(), bounds_.width(), h));
}

void SKTGraphic::setDrawingFill(bool on) {
  // Compares the effective state before and after, so a class with a fixed answer stores the flag
  // but announces nothing.
  const bool old = isDrawingFill();
  drawingFill_ = on;
  if (old != isDrawingFill()) {
    announce(kDrawingFill, old, isDrawingFill());
    Q_EMIT drawingContentsChanged();
  }
}

void SKTGraphic::setFillColor(const QColor &color) {
  if (color == fillColor_)
    return;
  // The old value is saved before the assignment and the signals follow it, so listeners that read
  // the graphic see the new colour.
  const QVariant old = colorValue(fillColor_);
  fillColor_ = color;
  announce(kFillColor, old, colorValue(fillColor_));
  Q_EMIT drawingContentsChanged();
}

void SKTGraphic::setDrawingStroke(bool on) {
  const bool old = isDrawingStroke();
  // Inside changeGeometry() because the stroke decides the drawing margin: with a width of 20,
  // switching it off lowers the margin from 10 to 6.
  changeGeometry([&] { drawingStroke_ = on; });
  if (old != isDrawingStroke()) {
    announce(kDrawingStroke, old, isDrawingStroke());
    Q_EMIT drawingContentsChanged();
  }
}

void SKTGraphic::setStrokeColor(const QColor &color) {
  if (color == strokeColor_)
    return;
  const QVariant old = colorValue(strokeColor_);
  strokeColor_ = color;
  announce(kStrokeColor, old, colorValue(strokeColor_));
  Q_EMIT drawingContentsChanged();
}

void SKTGraphic::setStrokeWidth(double width) {
  if (width == strokeWidth_)
    return;
  const double old = strokeWidth_;
  // The width is part of the drawing margin: going from 8 to 20 raises it from 6 to 10, while the
  // bounds do not change.
  changeGeometry([&] { strokeWidth_ = width; });
  announce(kStrokeWidth, old, strokeWidth_);
}

// ---- Geometry and drawing ----

QRectF SKTGraphic::drawingBounds() const {
  // Half the stroke lies outside the bounds. The minimum of 6 also covers half of an 11 wide
  // handle. With bounds (10, 10, 100, 50) and width 20 the result is (0, 0, 121, 71), the extra 1
  // being added to the far sides.
  const double d = isDrawingStroke() ? std::max(strokeWidth_ / 2, 6.0) : 6.0;
  QRectF r = bounds_.adjusted(-d, -d, d, d);
  r.setWidth(r.width() + 1);
  r.setHeight(r.height() + 1);
  return r;
}

// Subclasses override this or the drawing method itself. This fallback logs the omission and
// returns no path, so nothing is painted.
std::optional<SKTBezierPath> SKTGraphic::bezierPathForDrawing(QPainter *) {
  qCritical("Neither -drawContentsInView: nor -bezierPathForDrawing has been overridden.");
  return std::nullopt;
}

QColor SKTGraphic::drawingFillColor() const {
  return fillColor_;
}
QColor SKTGraphic::drawingStrokeColor() const {
  return strokeColor_;
}

void SKTGraphic::drawContentsInView_isBeingCreateOrEdited(QPainter &painter, bool) {
  const std::optional<SKTBezierPath> path = bezierPathForDrawing(&painter);
  if (path) {
    // Saved and restored so that the antialiasing hint does not leak into the caller's drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The canvas's default fill is the clear colour: nothing to paint.
    if (isDrawingFill() && drawingFillColor().alpha() != 0)
      painter.fillPath(path->path, drawingFillColor());
    // Stroked after the fill, which would otherwise cover the inner half of the outline.
    if (isDrawingStroke())
      painter.strokePath(path->path, path->pen(drawingStrokeColor()));
    painter.restore();
  }
  // Remembers what was drawn last, also when there was no path, so that no outdated path stays
  // behind.
  graphicPath_ = path;
}

// Handles grow with the stroke so that a thick line does not hide them. Both branches meet at
// width 9, which gives 11; width 20 gives 22.
double SKTGraphic::handleSide() const {
  return strokeWidth_ < 9 ? 11 : strokeWidth_ + 2;
}

QRectF SKTGraphic::handleRect(const QPointF &point) const {
  const double s = handleSide();
  return QRectF(point.x() - s / 2, point.y() - s / 2, s, s);
}

void SKTGraphic::drawHandleInView_atPoint(QPainter &painter, const QPointF &point) const {
  QRectF r = handleRect(point);
  // Whole device pixels, so the square stays crisp.
  r = QRectF(std::round(r.x()), std::round(r.y()), std::round(r.width()), std::round(r.height()));
  painter.fillRect(r, QColor(255, 149, 119));
}

void SKTGraphic::drawHandlesInView(QPainter &painter) {
  // Only the corners are painted, although handleUnderPoint() reacts to all eight handles.
  for (int handle : {1, 3, 6, 8})
    drawHandleInView_atPoint(painter, handlePoint(handle));
}

QRectF SKTGraphic::trackingRect() const {
  return bounds_.adjusted(-6, -6, 6, 6);
}

// Numbered row by row from the top left: 1 to 3 along the top, 4 and 5 at the left and right
// middle, 6 to 8 along the bottom. The resizing code and its mirror tables depend on this order.
// Other numbers give (0, 0).
QPointF SKTGraphic::handlePoint(int handle) const {
  const QRectF &b = bounds_;
  switch (handle) {
  case 1:
    return {b.x(), b.y()};
  case 2:
    return {b.x() + b.width() / 2, b.y()};
  case 3:
    return {b.x() + b.width(), b.y()};
  case 4:
    return {b.x(), b.y() + b.height() / 2};
  case 5:
    return {b.x() + b.width(), b.y() + b.height() / 2};
  case 6:
    return {b.x(), b.y() + b.height()};
  case 7:
    return {b.x() + b.width() / 2, b.y() + b.height()};
  case 8:
    return {b.x() + b.width(), b.y() + b.height()};
  default:
    return {};
  }
}

// ---- Hit testing and editing ----

bool SKTGraphic::isContentsUnderPoint(const QPointF &point) const {
  return pointInRect(point, bounds_);
}

bool SKTGraphic::isHandleAtPoint_underPoint(const QPointF &handlePoint,
                                            const QPointF &point) const {
  return pointInRect(point, handleRect(handlePoint));
}

// Where handles overlap on a small graphic, the lowest number wins.
int SKTGraphic::handleUnderPoint(const QPointF &point) const {
  for (int handle = 1; handle <= 8; ++handle)
    if (isHandleAtPoint_underPoint(handlePoint(handle), point))
      return handle;
  return SKTGraphicNoHandle;
}

// Returns the handle that the drag must go on with, which changes when the pointer crosses the
// opposite side. With bounds (10, 10, 100, 50), dragging handle 5 to x = 0 gives width -10; it
// becomes handle 4 and the bounds (0, 10, 10, 50). Numbers outside 1 to 8 come back unchanged and
// move nothing.
int SKTGraphic::resizeByMovingHandle_toPoint(int handle, const QPointF &point) {
  if (handle < 1 || handle > 8)
    return handle;
  double x = bounds_.x(), y = bounds_.y(), w = bounds_.width(), h = bounds_.height();
  if (handle == 1 || handle == 4 || handle == 6) {
    // The right edge stays fixed, so the width has to be computed before x is overwritten.
    w = x + w - point.x();
    x = point.x();
  } else if (handle == 3 || handle == 5 || handle == 8) {
    w = point.x() - x;
  }
  if (w < 0) {
    // Indexed by handle, entry 0 unused: swaps left and right, while 2 and 7 stay. The row is
    // kept, so the vertical step below can work with the new number.
    static const int mirror[] = {0, 3, 2, 1, 5, 4, 8, 7, 6};
    handle = mirror[handle];
    w = -w;
    x -= w;
    flipHorizontally();
  }
  if (handle == 1 || handle == 2 || handle == 3) {
    h = y + h - point.y();
    y = point.y();
  } else if (handle == 6 || handle == 7 || handle == 8) {
    h = point.y() - y;
  }
  if (h < 0) {
    // Swaps the top and bottom rows: 1 with 6, 2 with 7, 3 with 8.
    static const int mirror[] = {0, 6, 7, 8, 4, 5, 1, 2, 3};
    handle = mirror[handle];
    h = -h;
    y -= h;
    flipVertically();
  }
  // Set once after both axes are settled, so a diagonal drag is a single geometry change with a
  // non-negative size.
  setBounds(QRectF(x, y, w, h));
  return handle;
}

bool SKTGraphic::canMakeNaturalSize() const {
  return bounds_.width() != bounds_.height();
}

// Makes the graphic square by shrinking the longer side; the top left corner stays. 100 x 50
// becomes 50 x 50.
void SKTGraphic::makeNaturalSize() {
  QRectF r = bounds_;
  if (r.width() < r.height())
    r.setHeight(r.width());
  else if (r.width() > r.height())
    r.setWidth(r.height());
  else
    return;
  setBounds(r);
}

// Does nothing for classes without a settable fill. Otherwise the fill is switched on first, as
// the colour would not show without it.
void SKTGraphic::setColor(const QColor &color) {
  if (!canSetDrawingFill())
    return;
  if (!isDrawingFill())
    setValueForKey(kDrawingFill, true);
  setValueForKey(kFillColor, colorValue(color));
}

// Null means that the graphic has no editing view; subclasses that can be edited in place override
// this together with finalizeEditingView().
QWidget *SKTGraphic::newEditingViewWithSuperviewBounds(const QRectF &) {
  return nullptr;
}

void SKTGraphic::finalizeEditingView(QWidget *) {}

// ---- Style setters ----

namespace {
// The English text doubles as the lookup key of the translation. Callers that want no message pass
// null.
void refuse(QString *error, const char *text) {
  if (error)
    *error = drawing::localizedString(QStringLiteral("SKTGraphic"), QString::fromLatin1(text));
}
} // namespace

// No colour means "remove the fill". Permission is checked only when the fill has to be switched
// on or off, and before any change, so a refused call leaves the graphic as it was.
void SKTGraphic::setScriptingFillColor(const std::optional<QColor> &color, QString *error) {
  if (color) {
    if (!isDrawingFill()) {
      if (!canSetDrawingFill())
        return refuse(error, "You can't set the fill color of this kind of graphic.");
      setValueForKey(kDrawingFill, true);
    }
    setValueForKey(kFillColor, colorValue(*color));
  } else if (isDrawingFill()) {
    if (!canSetDrawingFill())
      return refuse(error, "You can't remove the fill from this kind of graphic.");
    setValueForKey(kDrawingFill, false);
  }
}

void SKTGraphic::setScriptingStrokeColor(const std::optional<QColor> &color, QString *error) {
  if (color) {
    if (!isDrawingStroke()) {
      if (!canSetDrawingStroke())
        return refuse(error, "You can't set the stroke color of this kind of graphic.");
      setValueForKey(kDrawingStroke, true);
    }
    setValueForKey(kStrokeColor, colorValue(*color));
  } else if (isDrawingStroke()) {
    if (!canSetDrawingStroke())
      return refuse(error, "You can't remove the stroke from this kind of graphic.");
    setValueForKey(kDrawingStroke, false);
  }
}

// Having no width removes the stroke, just as having no stroke colour does; a width given to an
// unstroked graphic switches the stroke on first.
void SKTGraphic::setScriptingStrokeWidth(const std::optional<double> &width, QString *error) {
  if (width) {
    if (!isDrawingStroke()) {
      if (!canSetDrawingStroke())
        return refuse(error, "You can't set the stroke thickness of this kind of graphic.");
      setValueForKey(kDrawingStroke, true);
    }
    setValueForKey(kStrokeWidth, *width);
  } else if (isDrawingStroke()) {
    if (!canSetDrawingStroke())
      return refuse(error, "You can't remove the stroke from this kind of graphic.");
    setValueForKey(kDrawingStroke, false);
  }
}

// Empty while the fill is off, even though a colour is still stored; this mirrors what the setter
// accepts.
std::optional<QColor> SKTGraphic::scriptingFillColor() const {
  return isDrawingFill() ? std::optional<QColor>(fillColor_) : std::nullopt;
}
std::optional<QColor> SKTGraphic::scriptingStrokeColor() const {
  return isDrawingStroke() ? std::optional<QColor>(strokeColor_) : std::nullopt;
}
std::optional<double> SKTGraphic::scriptingStrokeWidth() const {
  return isDrawingStroke() ? std::optional<double>(strokeWidth_) : std::nullopt;
}

// ---- Key-value access ----

QVariant SKTGraphic::valueForKey(const QString &key) const {
  if (key == kBounds)
    return bounds_;
  if (key == kDrawingFill)
    return isDrawingFill();
  if (key == kFillColor)
    return colorValue(fillColor_);
  if (key == kDrawingStroke)
    return isDrawingStroke();
  if (key == kStrokeColor)
    return colorValue(strokeColor_);
  if (key == kStrokeWidth)
    return strokeWidth_;
  if (key == QLatin1String("xPosition"))
    return xPosition();
  if (key == QLatin1String("yPosition"))
    return yPosition();
  if (key == QLatin1String("width"))
    return width();
  if (key == QLatin1String("height"))
    return height();
  return {};
}

// Dispatches to the ordinary setters, so a value restored by undo is announced like a direct
// change. Unknown keys are logged and ignored.
void SKTGraphic::setValueForKey(const QString &key, const QVariant &value) {
  if (key == kBounds)
    setBounds(value.toRectF());
  else if (key == kDrawingFill)
    setDrawingFill(value.toBool());
  else if (key == kFillColor)
    setFillColor(value.isValid() ? value.value<QColor>() : QColor());
  else if (key == kDrawingStroke)
    setDrawingStroke(value.toBool());
  else if (key == kStrokeColor)
    setStrokeColor(value.isValid() ? value.value<QColor>() : QColor());
  else if (key == kStrokeWidth)
    setStrokeWidth(value.toDouble());
  else if (key == QLatin1String("xPosition"))
    setXPosition(value.toDouble());
  else if (key == QLatin1String("yPosition"))
    setYPosition(value.toDouble());
  else if (key == QLatin1String("width"))
    setWidth(value.toDouble());
  else if (key == QLatin1String("height"))
    setHeight(value.toDouble());
  else
    qWarning() << "SKTGraphic: no property" << key << "on" << className();
}

// Position and size keys are absent because their setters change the bounds, which are listed. A
// key added here also needs a presentable name, or the document logs an error and leaves the step
// unnamed.
QSet<QString> SKTGraphic::keysForValuesToObserveForUndo() const {
  return {kDrawingFill, kFillColor, kDrawingStroke, kStrokeColor, kStrokeWidth, kBounds};
}

QString SKTGraphic::presentablePropertyNameForKey(const QString &key) {
  static const QHash<QString, QString> names = {
      {kDrawingFill, QStringLiteral("Filling")},
      {kFillColor, QStringLiteral("Fill Color")},
      {kDrawingStroke, QStringLiteral("Stroking")},
      {kStrokeColor, QStringLiteral("Stroke Color")},
      {kStrokeWidth, QStringLiteral("Stroke Width")},
      {kBounds, QStringLiteral("Bounds")},
  };
  const auto it = names.find(key);
  // An empty result means that the key has no name; the document tests for exactly that.
  return it == names.end() ? QString()
                           : drawing::localizedString(QStringLiteral("UndoStrings"), *it);
}

QString SKTGraphic::presentableNameForKey(const QString &key) const {
  // The naming function is looked up through the class registry, so each class can supply its own
  // names; an unregistered class gets the base names.
  const SKTGraphicClass *graphicClass = SKTGraphic::graphicClass(className());
  return graphicClass ? graphicClass->presentablePropertyNameForKey(key)
                      : presentablePropertyNameForKey(key);
}

// ---- Lists ----

QRectF SKTGraphic::boundsOfGraphics(const SKTGraphicList &graphics) {
  QList<QRectF> rects;
  for (const auto &g : graphics)
    rects.append(g->bounds());
  return unionOf(rects);
}

QRectF SKTGraphic::drawingBoundsOfGraphics(const SKTGraphicList &graphics) {
  QList<QRectF> rects;
  for (const auto &g : graphics)
    rects.append(g->drawingBounds());
  return unionOf(rects);
}

void SKTGraphic::translateGraphics_byX_y(const SKTGraphicList &graphics, double dx, double dy) {
  for (const auto &g : graphics) {
    // Setting the bounds of a freehand stroke would shift its rectangle but not its points, so
    // strokes are left out of ordinary moves.
    if (g->isFreehand())
      continue;
    g->setBounds(g->bounds().translated(dx, dy));
  }
}

void SKTGraphic::translateForCrop(double dx, double dy) {
  setBounds(bounds_.translated(dx, dy));
}

// Unlike an ordinary move this includes freehand strokes, which override translateForCrop() to
// shift their points as well.
void SKTGraphic::translateGraphicsForCrop_byX_y(const SKTGraphicList &graphics, double dx,
                                                double dy) {
  for (const auto &g : graphics)
    g->translateForCrop(dx, dy);
}

QList<QVariantMap> SKTGraphic::propertiesWithGraphics(const SKTGraphicList &graphics) {
  QList<QVariantMap> list;
  for (const auto &g : graphics) {
    QVariantMap map = g->properties();
    // Added here and not in properties(), since graphicsWithProperties() needs it to choose the
    // class before it can read the rest.
    map.insert(QStringLiteral("className"), g->className());
    list.append(map);
  }
  return list;
}

// Entries without a class name, or with an unknown one, are skipped, so the result can be shorter
// than the input; the order is kept.
SKTGraphicList SKTGraphic::graphicsWithProperties(const QList<QVariantMap> &list) {
  SKTGraphicList graphics;
  for (const QVariantMap &map : list) {
    const QVariant className = map.value(QStringLiteral("className"));
    if (className.typeId() != QMetaType::QString)
      continue;
    SKTGraphicPtr graphic = create(className.toString());
    if (!graphic)
      continue;
    graphic->initWithProperties(map);
    graphics.append(graphic);
  }
  return graphics;
}

QByteArray SKTGraphic::pasteboardDataWithGraphics(const SKTGraphicList &graphics) {
  return encode(propertiesWithGraphics(graphics));
}

// Only data that cannot be decoded is an error. Decoded data without a usable entry gives an empty
// list, which callers must tell apart from no list.
std::optional<SKTGraphicList>
SKTGraphic::graphicsWithPasteboardData_error(const QByteArray &data, drawing::DrawingError *error) {
  const auto list = decode(data);
  if (!list) {
    if (error)
      *error = drawing::makeDrawingError(drawing::UnknownPasteboardReadError);
    return std::nullopt;
  }
  return graphicsWithProperties(*list);
}
