#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <optional>

// The graphic property dictionary: the copy and pasteboard form of a
// graphic. Keys and value types:
//   "className"        string, one of the fifteen graphic classes
//   "bounds"           string "{{x, y}, {w, h}}" (not for the two-point kinds)
//   "beginPoint", "endPoint"  string "{x, y}" (two-point kinds)
//   "drawingFill", "drawingStroke"  bool
//   "fillColor", "strokeColor", "fontColor"  string "#RRGGBBAA"
//   "strokeWidth", "magnificationRatio", "eraserSize", "pixelateSize",
//   "rotationDegree"   double
//   "font"             string (QFont description)
//   "contents"         string, rich text as HTML (text kinds and steps)
//   "watermarkImageUrl" string, a watermark reference
//   "points"           list of doubles x0, y0, x1, y1, ... (freehand strokes)
//
// On the pasteboard the dictionaries travel as a CBOR array under the
// private type below. Pasteboard data comes from any program, so the
// decoder accepts only this shape: a bounded number of entries, known class
// names, values of the stated types, finite coordinates within bounds and
// watermark references into the watermark store. Besides each entry's own
// limits, the work of one decode is bounded in total (text decoded, points,
// graphics), and the decoder reads the data as a stream: it stops at the
// first value past a limit, before reading that value in.
namespace SKTGraphicProperties {

inline const char *const PasteboardTypeName = "Apple Sketch 2 pasteboard type";
inline const char *const PasteboardMimeType = "application/x-korvel-sketch-graphics";

constexpr qsizetype MaxPasteboardBytes = 64 * 1024 * 1024;
constexpr qsizetype MaxGraphics = 10000;
constexpr qsizetype MaxFreehandPoints = 200000; // one stroke
constexpr qsizetype MaxContentsLength = 1024 * 1024;
constexpr qsizetype MaxFontDescriptionLength = 512;
// Totals over one decode.
constexpr qsizetype MaxTotalPoints = 500000;
constexpr qsizetype MaxTotalTextBytes = 4 * 1024 * 1024; // every string, UTF-8
constexpr double MaxCoordinate = 1.0e7;
constexpr double MaxSize = 1.0e5; // stroke width, sizes, ratios

QString stringFromRect(const QRectF &rect);
std::optional<QRectF> rectFromString(const QString &text);
QString stringFromPoint(const QPointF &point);
std::optional<QPointF> pointFromString(const QString &text);
QString stringFromColor(const QColor &color);
std::optional<QColor> colorFromString(const QString &text);

QByteArray encode(const QList<QVariantMap> &graphics);
// The dictionaries, or nothing (with the reason in `why`) when the data is
// not exactly the shape above.
std::optional<QList<QVariantMap>> decode(const QByteArray &data, QString *why = nullptr);

} // namespace SKTGraphicProperties
