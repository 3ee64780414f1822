#include "drawing/SKTGraphicProperties.h"

#include "drawing/SKTGraphic.h"
#include "drawing/WatermarkManager.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QFont>
#include <QRegularExpression>

#include <cmath>

namespace SKTGraphicProperties {

namespace {

QString number(double v) { return QString::number(v, 'g', 17); }

bool finiteCoordinate(double v) { return std::isfinite(v) && std::abs(v) <= MaxCoordinate; }

std::optional<QList<double>> numbersIn(const QString &text, int count) {
  static const QRegularExpression numberPattern(
      QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?|[-+]?(?:nan|inf)"),
      QRegularExpression::CaseInsensitiveOption);
  if (text.size() > 256)
    return std::nullopt;
  QList<double> values;
  auto it = numberPattern.globalMatch(text);
  while (it.hasNext()) {
    bool ok = false;
    const double v = it.next().captured(0).toDouble(&ok);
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
  const uint v = text.mid(1).toUInt(nullptr, 16);
  return QColor(int((v >> 24) & 0xff), int((v >> 16) & 0xff), int((v >> 8) & 0xff),
                int(v & 0xff));
}

QByteArray encode(const QList<QVariantMap> &graphics) {
  QCborArray array;
  for (const QVariantMap &properties : graphics)
    array.append(QCborMap::fromVariantMap(properties));
  return QCborValue(array).toCbor();
}

namespace {

enum class Kind { String, Bool, Double, Rect, Point, Color, Font, Contents, Watermark, Points };

struct KeySpec {
  const char *key;
  Kind kind;
  double min = 0;
  double max = 0;
};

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

bool fail(QString *why, const QString &reason) {
  if (why)
    *why = reason;
  return false;
}

bool readValue(const KeySpec &spec, const QCborValue &value, QVariant *out, QString *why) {
  const QString key = QString::fromLatin1(spec.key);
  switch (spec.kind) {
  case Kind::Bool:
    if (!value.isBool())
      return fail(why, key + QStringLiteral(" is not a boolean"));
    *out = value.toBool();
    return true;
  case Kind::Double: {
    if (!value.isDouble() && !value.isInteger())
      return fail(why, key + QStringLiteral(" is not a number"));
    const double v = value.toDouble();
    if (!std::isfinite(v) || v < spec.min || v > spec.max)
      return fail(why, key + QStringLiteral(" is out of range"));
    *out = v;
    return true;
  }
  case Kind::Points: {
    if (!value.isArray())
      return fail(why, QStringLiteral("points is not a list"));
    const QCborArray array = value.toArray();
    if (array.size() % 2 != 0 || array.size() > 2 * MaxFreehandPoints)
      return fail(why, QStringLiteral("points has a bad count"));
    QVariantList list;
    list.reserve(array.size());
    for (const QCborValue &v : array) {
      if ((!v.isDouble() && !v.isInteger()) || !finiteCoordinate(v.toDouble()))
        return fail(why, QStringLiteral("points holds a bad coordinate"));
      list.append(v.toDouble());
    }
    *out = list;
    return true;
  }
  default:
    break;
  }
  if (!value.isString())
    return fail(why, key + QStringLiteral(" is not a string"));
  const QString text = value.toString();
  switch (spec.kind) {
  case Kind::Rect: {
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
    if (text.size() > MaxContentsLength)
      return fail(why, QStringLiteral("contents too long"));
    break;
  case Kind::Watermark:
    if (!text.isEmpty() && !WatermarkManager::isAcceptedReference(text))
      return fail(why, QStringLiteral("watermark reference outside the watermark store"));
    break;
  default:
    break;
  }
  *out = text;
  return true;
}

} // namespace

std::optional<QList<QVariantMap>> decode(const QByteArray &data, QString *why) {
  if (data.size() > MaxPasteboardBytes) {
    fail(why, QStringLiteral("data too large"));
    return std::nullopt;
  }
  QCborParserError parseError;
  const QCborValue root = QCborValue::fromCbor(data, &parseError);
  if (parseError.error != QCborError::NoError) {
    fail(why, parseError.errorString());
    return std::nullopt;
  }
  if (!root.isArray()) {
    fail(why, QStringLiteral("not a list"));
    return std::nullopt;
  }
  const QCborArray array = root.toArray();
  if (array.size() > MaxGraphics) {
    fail(why, QStringLiteral("too many graphics"));
    return std::nullopt;
  }
  const QStringList classNames = SKTGraphic::graphicClassNames();
  QList<QVariantMap> result;
  result.reserve(array.size());
  for (const QCborValue &entry : array) {
    if (!entry.isMap()) {
      fail(why, QStringLiteral("entry is not a dictionary"));
      return std::nullopt;
    }
    const QCborMap map = entry.toMap();
    const QCborValue className = map.value(QStringLiteral("className"));
    if (!className.isString() || !classNames.contains(className.toString())) {
      fail(why, QStringLiteral("unknown graphic class"));
      return std::nullopt;
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("className"), className.toString());
    for (const KeySpec &spec : keySpecs) {
      const QCborValue value = map.value(QLatin1String(spec.key));
      if (value.isUndefined())
        continue;
      QVariant out;
      if (!readValue(spec, value, &out, why))
        return std::nullopt;
      properties.insert(QString::fromLatin1(spec.key), out);
    }
    result.append(properties);
  }
  return result;
}

} // namespace SKTGraphicProperties
