#include "ui/FontManager.h"

#include "platform/PropertyList.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QResource>

#include <cmath>
#include <mutex>

namespace {

enum class Face { Brands, Regular, Solid };

// The fonts registered with the process, by face (filled at launch).
QMap<Face, QByteArray> &registeredFaces() {
  static QMap<Face, QByteArray> faces;
  return faces;
}

const QString kBrands = QStringLiteral("FontAwesome5Brands-Regular");
const QString kLight = QStringLiteral("FontAwesome5Pro-Light");
const QString kRegular = QStringLiteral("FontAwesome5Pro-Regular");
const QString kSolid = QStringLiteral("FontAwesome5Pro-Solid");
const QString kPlain = QStringLiteral("FontAwesome");

// The Free faces to try, in order, for a PostScript name.
QList<Face> facesFor(const QString &postScriptName) {
  if (postScriptName == kBrands)
    return {Face::Brands};
  if (postScriptName == kRegular || postScriptName == kLight)
    return {Face::Regular, Face::Solid};
  if (postScriptName == kSolid)
    return {Face::Solid, Face::Regular};
  return {}; // the version 4 "FontAwesome" font is not shipped
}

// Drawn icons by everything that picks them. Drawing one opens its font
// face and fills a glyph path; an editor asks for the same few dozen
// (a couple of kilobytes each) every time it opens.
struct IconKey {
  QString name;
  qint64 text, background, border; // rgba, or -1 for no colour
  double width, height, borderWidth;
  int style;
  bool operator==(const IconKey &o) const {
    return name == o.name && text == o.text && background == o.background && border == o.border &&
           width == o.width && height == o.height && borderWidth == o.borderWidth &&
           style == o.style;
  }
};
size_t qHash(const IconKey &k, size_t seed = 0) {
  return qHashMulti(seed, k.name, k.text, k.background, k.border, k.width, k.height, k.borderWidth,
                    k.style);
}

class IconCache {
public:
  static constexpr qsizetype kMaxIcons = 256;
  std::optional<QImage> find(const IconKey &key) {
    std::lock_guard lock(mutex_);
    const auto it = icons_.constFind(key);
    return it == icons_.constEnd() ? std::nullopt : std::optional<QImage>(*it);
  }
  void insert(const IconKey &key, const QImage &image) {
    std::lock_guard lock(mutex_);
    if (icons_.size() >= kMaxIcons)
      icons_.clear(); // a flood of one-off colours starts over
    icons_.insert(key, image);
  }

private:
  std::mutex mutex_;
  QHash<IconKey, QImage> icons_;
};

IconCache &iconCache() {
  static IconCache cache;
  return cache;
}

qint64 rgbaOf(const QColor &c) {
  return c.isValid() ? qint64(c.rgba()) : -1;
}

// A font's bytes. The fonts are resources compiled into the program and
// stored as they are, which stay mapped as long as it runs: they are read
// in place, and only the pages the glyphs drawn need come in (a copy would
// keep every byte of every face on the heap from the launch on).
QByteArray fontBytes(const QString &path) {
  const QResource resource(path);
  if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression &&
      resource.data() && resource.size() > 0)
    return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                   qsizetype(resource.size()));
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

bool FontManager::registerFonts() {
  static const struct {
    Face face;
    const char *path;
  } files[] = {{Face::Brands, ":/fonts/fa-brands-400.ttf"},
               {Face::Regular, ":/fonts/fa-regular-400.ttf"},
               {Face::Solid, ":/fonts/fa-solid-900.ttf"}};
  for (const auto &file : files) {
    if (registeredFaces().contains(file.face))
      continue;
    const QByteArray data = fontBytes(QString::fromLatin1(file.path));
    if (data.isEmpty() || !QRawFont(data, 12).isValid())
      return false;
    // Also offered to widgets by family ("Font Awesome 5 Free", "... Brands").
    if (QFontDatabase::addApplicationFontFromData(data) < 0)
      return false;
    registeredFaces().insert(file.face, data);
  }
  return true;
}

QString FontManager::iconFontNameForClass(const QString &classString) {
  if (classString.contains(QLatin1String("fab")))
    return kBrands;
  if (classString.contains(QLatin1String("fal")))
    return kLight;
  if (classString.contains(QLatin1String("far")))
    return kRegular;
  if (classString.contains(QLatin1String("fas")))
    return kSolid;
  return kPlain;
}

QString FontManager::iconFontNameForClassRegularOnly(const QString &classString) {
  return classString.contains(QLatin1String("fab")) ? kBrands : kRegular;
}

QMap<QString, QString> FontManager::loadCodePointTable(const QString &path) {
  const auto table = platform::PropertyList::readStringTable(path);
  if (!table)
    return {{QString(), QString()}};
  return *table;
}

const QMap<QString, QString> &FontManager::iconCodePointTable() {
  static const QMap<QString, QString> table =
      loadCodePointTable(QStringLiteral(":/icons/FontAwesomeUnicode.plist"));
  return table;
}

std::optional<QString> FontManager::iconGlyphForClass(const QString &classString) {
  const auto &table = iconCodePointTable();
  const auto it = table.constFind(classString);
  if (it == table.constEnd())
    return std::nullopt;
  // Leading hexadecimal digits; none reads as 0. Code points are 16-bit:
  // a larger value keeps its low 16 bits, as a 16-bit character would.
  quint32 code = 0;
  for (const QChar ch : it.value()) {
    const int digit = QStringLiteral("0123456789abcdef").indexOf(ch.toLower());
    if (digit < 0)
      break;
    code = (code << 4) | quint32(digit);
  }
  return QString(QChar(char16_t(code & 0xffff)));
}

QRawFont FontManager::iconFace(const QString &classString, FontSelection style, double pixelSize) {
  const auto glyph = iconGlyphForClass(classString);
  if (!glyph)
    return {};
  const QString postScript = style == FontSelection::RegularOnly
                                 ? iconFontNameForClassRegularOnly(classString)
                                 : iconFontNameForClass(classString);
  for (Face face : facesFor(postScript)) {
    const auto it = registeredFaces().constFind(face);
    if (it == registeredFaces().constEnd())
      continue;
    QRawFont candidate(it.value(), pixelSize);
    const QList<quint32> indexes = candidate.glyphIndexesForString(*glyph);
    if (candidate.isValid() && !indexes.isEmpty() && indexes.first() != 0)
      return candidate;
  }
  return {};
}

double FontManager::fontSizeForRequestedSize(const QSizeF &size) {
  const double w = size.width() > 0 ? size.width() : 1;
  const double h = size.height() > 0 ? size.height() : 1;
  return std::min(w / kFontAspect, h);
}

double FontManager::strokeWidthFor(double borderWidth, double fontSize) {
  return fontSize != 0 ? -100.0 * borderWidth / fontSize : 0.0;
}

QImage
FontManager::fontAwesomeIconWithName_textColor_size_style_backgroundColor_borderWidth_borderColor(
    const QString &name, const QColor &textColor, const QSizeF &size, FontSelection style,
    const QColor &backgroundColor, double borderWidth, const QColor &borderColor) {
  const IconKey key{name,
                    rgbaOf(textColor),
                    rgbaOf(backgroundColor),
                    rgbaOf(borderColor),
                    size.width(),
                    size.height(),
                    borderWidth,
                    int(style)};
  if (std::optional<QImage> cached = iconCache().find(key))
    return *cached;
  QImage image = drawIcon(name, textColor, size, style, backgroundColor, borderWidth, borderColor);
  if (!image.isNull())
    iconCache().insert(key, image);
  return image;
}

QImage FontManager::drawIcon(const QString &name, const QColor &textColor, const QSizeF &size,
                             FontSelection style, const QColor &backgroundColor, double borderWidth,
                             const QColor &borderColor) {
  const double f = fontSizeForRequestedSize(size);
  const auto glyph = iconGlyphForClass(name);
  if (!glyph)
    return {};
  const QRawFont font = iconFace(name, style, f);
  if (!font.isValid())
    return {};
  const quint32 index = font.glyphIndexesForString(*glyph).value(0);

  // The image has the glyph's natural size: its advance by the line height.
  const QList<QPointF> advances = font.advancesForGlyphIndexes(QList<quint32>{index});
  const double W = advances.isEmpty() ? f : advances.first().x();
  const double H = font.ascent() + font.descent();
  QImage image(std::max(1, int(std::ceil(W))), std::max(1, int(std::ceil(H))),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(backgroundColor.isValid() ? backgroundColor : QColor(Qt::transparent));

  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double baseline = font.ascent() - (H - f) / 2;
  const QPainterPath path = font.pathForGlyph(index).translated(0, baseline);
  p.fillPath(path, textColor);
  const double stroke = strokeWidthFor(borderWidth, f);
  if (stroke != 0) // the stroke width is a percentage of the font size
    p.strokePath(path, QPen(borderColor, std::abs(stroke) * f / 100.0));
  return image;
}

QImage FontManager::icon(const QString &name, const QColor &color, const QSizeF &size) {
  return fontAwesomeIconWithName_textColor_size_style_backgroundColor_borderWidth_borderColor(
      name, color, size, FontSelection::ByStylePrefix, Qt::transparent, 0, Qt::transparent);
}

QImage FontManager::imageSelection() {
  QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}
