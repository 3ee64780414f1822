/*
 * Writes graphics' property dictionaries as one CBOR array and reads such an array back under
 * fixed limits. decode walks the array, readEntry takes one map and readValue one known key, all
 * pulling from a single stream reader and drawing on one shared Budget. The text helpers format
 * and parse rectangles, points and colours; the decoder uses the same parsers to test a value, but
 * keeps the string itself and not the parsed object. The first refused value ends the whole decode
 * with a reason and no partial list.
 */
#include "drawing/SKTGraphicProperties.h"

#include "drawing/SKTGraphic.h"
#include "drawing/WatermarkManager.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QFont>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace SKTGraphicProperties {

namespace {

// 17 significant digits bring a double back unchanged after a trip through text; 0.1 becomes
// 0.10000000000000001.
QString number(double v) {
  return QString::number(v, 'g', 17);
}

// Both limits are inclusive, so 1e7 and -1e7 pass.
bool finiteCoordinate(double v) {
  return std::isfinite(v) && std::abs(v) <= MaxCoordinate;
}

// Picks out the numbers and passes over whatever stands between them, so "{1, 2}" and "1 2" give
// the same list. Only the count has to match exactly.
std::optional<QList<double>> numbersIn(const QString &text, int count) {
  // Matching nan and inf keeps them from being passed over as filler: "{nan, 1, 2}" cannot end up
  // as the point (1, 2).
  static const QRegularExpression numberPattern(
      QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?|[-+]?(?:nan|inf)"),
      QRegularExpression::CaseInsensitiveOption);
  // Tested before matching, to bound the work of the pattern.
  if (text.size() > 256)
    return std::nullopt;
  QList<double> values;
  auto it = numberPattern.globalMatch(text);
  while (it.hasNext()) {
    bool ok = false;
    const double v = it.next().captured(0).toDouble(&ok);
    // A number too large for a double, such as 1e999, is reported here and refuses the whole text.
    if (!ok)
      return std::nullopt;
    values.append(v);
  }
  if (values.size() != count)
    return std::nullopt;
  return values;
}

} // namespace

QString stringFromRect(const QRectF &r) {
  return QStringLiteral("{{%1, %2}, {%3, %4}}")
      .arg(number(r.x()), number(r.y()), number(r.width()), number(r.height()));
}

// A negative width or height is accepted here; readValue refuses it for decoded data.
std::optional<QRectF> rectFromString(const QString &text) {
  const auto v = numbersIn(text, 4);
  if (!v)
    return std::nullopt;
  for (double c : *v)
    if (!finiteCoordinate(c))
      return std::nullopt;
  return QRectF((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
}

QString stringFromPoint(const QPointF &p) {
  return QStringLiteral("{%1, %2}").arg(number(p.x()), number(p.y()));
}

std::optional<QPointF> pointFromString(const QString &text) {
  const auto v = numbersIn(text, 2);
  if (!v || !finiteCoordinate((*v)[0]) || !finiteCoordinate((*v)[1]))
    return std::nullopt;
  return QPointF((*v)[0], (*v)[1]);
}

// Alpha comes last, unlike Qt's own #AARRGGBB names: red at alpha 128 gives "#FF000080".
QString stringFromColor(const QColor &color) {
  const QColor c = color.toRgb();
  return QStringLiteral("#%1%2%3%4")
      .arg(c.red(), 2, 16, QLatin1Char('0'))
      .arg(c.green(), 2, 16, QLatin1Char('0'))
      .arg(c.blue(), 2, 16, QLatin1Char('0'))
      .arg(c.alpha(), 2, 16, QLatin1Char('0'))
      .toUpper();
}

std::optional<QColor> colorFromString(const QString &text) {
  static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{8}$"));
  if (!pattern.match(text).hasMatch())
    return std::nullopt;
  // Eight hex digits fill exactly 32 bits, so the conversion cannot overflow and needs no success
  // flag. "#FF000080" splits into 255, 0, 0 and 128.
  const uint v = text.mid(1).toUInt(nullptr, 16);
  return QColor(int((v >> 24) & 0xff), int((v >> 16) & 0xff), int((v >> 8) & 0xff), int(v & 0xff));
}

// Nothing is checked or limited here, so it can write dictionaries that decode then refuses.
QByteArray encode(const QList<QVariantMap> &graphics) {
  QCborArray array;
  for (const QVariantMap &properties : graphics)
    array.append(QCborMap::fromVariantMap(properties));
  return QCborValue(array).toCbor();
}

namespace {

// Bool, Double and Points have their own CBOR forms; the other kinds arrive as text, and the kind
// then selects the byte limit and the check.
enum class Kind { String, Bool, Double, Rect, Point, Color, Font, Contents, Watermark, Points };

struct KeySpec {
  const char *key;
  Kind kind;
  // The range, ends included, is read for Kind::Double alone.
  double min = 0;
  double max = 0;
};

// A key missing from this table is dropped on decoding, so a new property needs a row here to
// survive a copy. "className" has none because readEntry handles it itself.
const KeySpec keySpecs[] = {
    {"bounds", Kind::Rect},
    {"beginPoint", Kind::Point},
    {"endPoint", Kind::Point},
    {"drawingFill", Kind::Bool},
    {"drawingStroke", Kind::Bool},
    {"fillColor", Kind::Color},
    {"strokeColor", Kind::Color},
    {"fontColor", Kind::Color},
    {"strokeWidth", Kind::Double, 0, MaxSize},
    {"magnificationRatio", Kind::Double, 0, MaxSize},
    {"eraserSize", Kind::Double, 0, MaxSize},
    {"pixelateSize", Kind::Double, 0, MaxSize},
    {"rotationDegree", Kind::Double, -MaxCoordinate, MaxCoordinate},
    {"font", Kind::Font},
    {"contents", Kind::Contents},
    {"watermarkImageUrl", Kind::Watermark},
    {"points", Kind::Points},
};

// Returns false so that bool readers can return the call directly; those returning an optional
// call it and then return nullopt. `why` may be null.
bool fail(QString *why, const QString &reason) {
  if (why)
    *why = reason;
  return false;
}

// What is left of the decode's total work.
struct Budget {
  qsizetype textBytes = MaxTotalTextBytes;
  // Counted in points, that is, pairs of numbers.
  qsizetype points = MaxTotalPoints;
};

// The longest text a key of each kind may hold, in UTF-8 bytes.
qsizetype maxTextBytes(Kind kind) {
  // A UTF-16 unit takes at most 3 bytes in UTF-8, so the factor of 4 never refuses text that the
  // later length check would accept.
  switch (kind) {
  case Kind::Contents:
    return 4 * MaxContentsLength; // then counted in characters
  case Kind::Font:
    return 4 * MaxFontDescriptionLength;
  case Kind::Rect:
  case Kind::Point:
  case Kind::Color:
    return 256;
  default:
    return 64 * 1024;
  }
}

// Reads the text string at the reader, chunk by chunk, refusing a chunk
// before it is read when it would pass `limit` or the budget.
std::optional<QString> readText(QCborStreamReader &reader, qsizetype limit, Budget &budget,
                                QString *why) {
  QString text;
  qsizetype bytes = 0;
  for (;;) {
    const qsizetype chunk = reader.currentStringChunkSize();
    // With 200 bytes read and a limit of 256, a next chunk of 100 is refused, as 300 is over. A
    // size of zero or below skips this test and leaves readString to report the end or the error.
    if (chunk > 0 && (bytes + chunk > limit || chunk > budget.textBytes)) {
      fail(why, bytes + chunk > limit ? QStringLiteral("text too long")
                                      : QStringLiteral("too much text in all"));
      return std::nullopt;
    }
    const auto part = reader.readString();
    if (part.status == QCborStreamReader::Error) {
      fail(why, reader.lastError().toString());
      return std::nullopt;
    }
    // The end shows up only on the call after the last chunk, and that call also moves the reader
    // to the next item, so callers must not call next() themselves.
    if (part.status == QCborStreamReader::EndOfString)
      return text;
    // The chunk size is in encoded bytes, so both counts are in UTF-8 and not in QString units.
    bytes += std::max<qsizetype>(chunk, 0);
    budget.textBytes -= std::max<qsizetype>(chunk, 0);
    text += part.data;
  }
}

// Integers are accepted as well as floats, since CBOR stores 3 and 3.0 differently. On any other
// type the reader stays where it is.
std::optional<double> readNumber(QCborStreamReader &reader) {
  double v = 0;
  if (reader.isUnsignedInteger())
    v = double(quint64(reader.toUnsignedInteger()));
  else if (reader.isNegativeInteger()) // its magnitude; 0 stands for 2^64
    v = -(quint64(reader.toNegativeInteger()) == 0 ? 0x1p64
                                                   : double(quint64(reader.toNegativeInteger())));
  else if (reader.isFloat16())
    v = double(float(reader.toFloat16()));
  else if (reader.isFloat())
    v = double(reader.toFloat());
  else if (reader.isDouble())
    v = reader.toDouble();
  else
    return std::nullopt;
  reader.next();
  return v;
}

bool readPoints(QCborStreamReader &reader, QVariant *out, Budget &budget, QString *why) {
  if (!reader.isArray())
    return fail(why, QStringLiteral("points is not a list"));
  // Two numbers make a point: with 50,000 points left in the budget, a stroke may hold 100,000
  // numbers, whatever its own limit allows.
  const qsizetype maxNumbers = 2 * std::min(MaxFreehandPoints, budget.points);
  // Refused before the reserve below, so that a huge declared length cannot cause a huge
  // allocation.
  if (reader.isLengthKnown() && reader.length() > quint64(maxNumbers))
    return fail(why, QStringLiteral("points has a bad count"));
  QVariantList list;
  if (reader.isLengthKnown())
    list.reserve(qsizetype(reader.length()));
  reader.enterContainer();
  while (reader.hasNext()) {
    // An array of unknown length declares no count, so it is checked as it grows.
    if (list.size() >= maxNumbers)
      return fail(why, QStringLiteral("points has a bad count"));
    const auto v = readNumber(reader);
    if (!v || !finiteCoordinate(*v))
      return fail(why, QStringLiteral("points holds a bad coordinate"));
    list.append(*v);
  }
  // hasNext also turns false on malformed data, so the end of the loop alone does not prove the
  // list complete.
  if (reader.lastError() != QCborError::NoError || !reader.leaveContainer())
    return fail(why, reader.lastError().toString());
  // An x without its y is refused; an empty list passes.
  if (list.size() % 2 != 0)
    return fail(why, QStringLiteral("points has a bad count"));
  budget.points -= list.size() / 2;
  *out = list;
  return true;
}

// On success the reader stands past the value; `out` is written only then.
bool readValue(const KeySpec &spec, QCborStreamReader &reader, QVariant *out, Budget &budget,
               QString *why) {
  const QString key = QString::fromLatin1(spec.key);
  switch (spec.kind) {
  case Kind::Bool:
    if (!reader.isBool())
      return fail(why, key + QStringLiteral(" is not a boolean"));
    *out = reader.toBool();
    reader.next();
    return true;
  case Kind::Double: {
    const auto v = readNumber(reader);
    if (!v)
      return fail(why, key + QStringLiteral(" is not a number"));
    // NaN compares false with both limits and would pass without the isfinite test.
    if (!std::isfinite(*v) || *v < spec.min || *v > spec.max)
      return fail(why, key + QStringLiteral(" is out of range"));
    *out = *v;
    return true;
  }
  case Kind::Points:
    return readPoints(reader, out, budget, why);
  default:
    break;
  }
  if (!reader.isString())
    return fail(why, key + QStringLiteral(" is not a string"));
  const auto read = readText(reader, maxTextBytes(spec.kind), budget, why);
  if (!read)
    return false;
  const QString &text = *read;
  switch (spec.kind) {
  case Kind::Rect: {
    // A zero width or height passes, a negative one does not.
    const auto r = rectFromString(text);
    if (!r || r->width() < 0 || r->height() < 0)
      return fail(why, QStringLiteral("bad rectangle"));
    break;
  }
  case Kind::Point:
    if (!pointFromString(text))
      return fail(why, QStringLiteral("bad point"));
    break;
  case Kind::Color:
    if (!colorFromString(text))
      return fail(why, QStringLiteral("bad colour"));
    break;
  case Kind::Font: {
    QFont font;
    if (text.size() > MaxFontDescriptionLength || !font.fromString(text))
      return fail(why, QStringLiteral("bad font"));
    break;
  }
  case Kind::Contents:
    // The byte limit alone is not enough: 2 MiB of ASCII passes readText's 4 MiB, but is over the
    // 1 MiB of characters allowed here.
    if (text.size() > MaxContentsLength)
      return fail(why, QStringLiteral("contents too long"));
    break;
  case Kind::Watermark:
    // Empty text is accepted without asking the store.
    if (!text.isEmpty() && !WatermarkManager::isAcceptedReference(text))
      return fail(why, QStringLiteral("watermark reference outside the watermark store"));
    break;
  default:
    break;
  }
  *out = text;
  return true;
}

const KeySpec *specFor(const QString &key) {
  for (const KeySpec &spec : keySpecs)
    if (key == QLatin1String(spec.key))
      return &spec;
  return nullptr;
}

// One dictionary of the list. Unknown keys and repeated keys (after the
// first) are skipped unread; a known key of the wrong type fails.
std::optional<QVariantMap> readEntry(QCborStreamReader &reader, const QStringList &classNames,
                                     Budget &budget, QString *why) {
  if (!reader.isMap()) {
    fail(why, QStringLiteral("entry is not a dictionary"));
    return std::nullopt;
  }
  QVariantMap properties;
  QString className;
  reader.enterContainer();
  while (reader.hasNext()) {
    // A key that is not a short text names nothing: it is skipped unread.
    std::optional<QString> key;
    // Only the first chunk is measured here: a key with a first chunk of 300 bytes is skipped,
    // while one in chunks of 200 and 100 enters readText and fails the decode.
    if (reader.isString() && reader.currentStringChunkSize() <= 256) {
      key = readText(reader, 256, budget, why);
      if (!key)
        return std::nullopt;
    } else if (!reader.next()) {
      break; // the error is read below
    }
    const QString name = key.value_or(QString());
    const KeySpec *spec = key ? specFor(name) : nullptr;
    const bool isClassName = key && name == QLatin1String("className");
    // A repeated className falls through to the skip below, as it has no KeySpec, so the first one
    // stands.
    if (isClassName && className.isEmpty()) {
      if (!reader.isString()) {
        fail(why, QStringLiteral("unknown graphic class"));
        return std::nullopt;
      }
      const auto text = readText(reader, 256, budget, why);
      if (!text)
        return std::nullopt;
      className = *text;
      if (!classNames.contains(className)) {
        fail(why, QStringLiteral("unknown graphic class"));
        return std::nullopt;
      }
      continue;
    }
    if (!spec || properties.contains(name)) {
      // next() passes over a nested array or map as a whole, which keeps the reader in step with
      // the keys.
      if (!reader.next())
        break;
      continue;
    }
    QVariant out;
    if (!readValue(*spec, reader, &out, budget, why))
      return std::nullopt;
    properties.insert(name, out);
  }
  // The breaks above land here too, so a stream error becomes a failure and not a short
  // dictionary.
  if (reader.lastError() != QCborError::NoError || !reader.leaveContainer()) {
    fail(why, reader.lastError().toString());
    return std::nullopt;
  }
  // Tested after the loop because className may stand anywhere in the map.
  if (className.isEmpty()) {
    fail(why, QStringLiteral("unknown graphic class"));
    return std::nullopt;
  }
  properties.insert(QStringLiteral("className"), className);
  return properties;
}

} // namespace

std::optional<QList<QVariantMap>> decode(const QByteArray &data, QString *why) {
  if (data.size() > MaxPasteboardBytes) {
    fail(why, QStringLiteral("data too large"));
    return std::nullopt;
  }
  QCborStreamReader reader(data);
  if (!reader.isArray()) {
    fail(why, reader.lastError() != QCborError::NoError ? reader.lastError().toString()
                                                        : QStringLiteral("not a list"));
    return std::nullopt;
  }
  // A declared length is refused at once; for an unknown one the loop below does the counting.
  if (reader.isLengthKnown() && reader.length() > quint64(MaxGraphics)) {
    fail(why, QStringLiteral("too many graphics"));
    return std::nullopt;
  }
  const QStringList classNames = SKTGraphic::graphicClassNames();
  // One budget serves all entries: after two strokes of 200,000 points, 100,000 are left and a
  // third such stroke is refused.
  Budget budget;
  QList<QVariantMap> result;
  reader.enterContainer();
  while (reader.hasNext()) {
    if (result.size() >= MaxGraphics) {
      fail(why, QStringLiteral("too many graphics"));
      return std::nullopt;
    }
    auto entry = readEntry(reader, classNames, budget, why);
    if (!entry)
      return std::nullopt;
    result.append(std::move(*entry));
  }
  if (reader.lastError() != QCborError::NoError || !reader.leaveContainer()) {
    fail(why, reader.lastError().toString());
    return std::nullopt;
  }
  return result;
}

} // namespace SKTGraphicProperties
