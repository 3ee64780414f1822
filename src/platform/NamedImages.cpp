#include "platform/NamedImages.h"

#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <utility>

namespace platform {

namespace {

QImage readPng(const QString &path) {
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

// A drawing's pictures at several sizes, each read from its file when it is
// asked for and not kept: a window's icon is drawn once as each window is
// made, and reading a small PNG again costs less than holding every size
// decoded for the program's life. Every mode shows the same picture.
class PngFilesIconEngine final : public QIconEngine {
public:
  explicit PngFilesIconEngine(QList<std::pair<QSize, QString>> pictures)
      : pictures_(std::move(pictures)) {
    std::sort(pictures_.begin(), pictures_.end(), [](const auto &a, const auto &b) {
      return a.first.width() * a.first.height() < b.first.width() * b.first.height();
    });
  }

  QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override {
    if (pictures_.isEmpty() || size.isEmpty())
      return {};
    // The smallest picture that covers the size, else the largest.
    auto picture = pictures_.constBegin();
    while (std::next(picture) != pictures_.constEnd() &&
           (picture->first.width() < size.width() || picture->first.height() < size.height()))
      ++picture;
    const QImage image = readPng(picture->second);
    if (image.isNull())
      return {};
    if (image.width() <= size.width() && image.height() <= size.height())
      return QPixmap::fromImage(image);
    return QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }

  void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap picture = pixmap(rect.size() * ratio, mode, state);
    picture.setDevicePixelRatio(ratio);
    const QSize shown = picture.deviceIndependentSize().toSize();
    painter->drawPixmap(QRect(rect.center() - QPoint(shown.width(), shown.height()) / 2, shown),
                        picture);
  }

  QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
    for (const auto &[pictureSize, path] : std::as_const(pictures_))
      if (pictureSize == size)
        return size;
    return QIconEngine::actualSize(size, mode, state);
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const auto &[size, path] : std::as_const(pictures_))
      sizes << size;
    return sizes;
  }

  bool isNull() override { return pictures_.isEmpty(); }
  QString key() const override { return QStringLiteral("KorvelPngFiles"); }
  QIconEngine *clone() const override { return new PngFilesIconEngine(pictures_); }

private:
  QList<std::pair<QSize, QString>> pictures_; // smallest first
};

} // namespace

QString namedImagePath(const QString &name) {
  if (name.isEmpty())
    return {};
  for (const QString &candidate : {QStringLiteral(":/images/%1.png"),
                                   QStringLiteral(":/images/%1.svg"), QStringLiteral(":/%1.png")}) {
    const QString path = candidate.arg(name);
    if (QFile::exists(path))
      return path;
  }
  return {};
}

QIcon namedIcon(const QString &name) {
  const QString path = namedImagePath(name);
  return path.isEmpty() ? QIcon() : QIcon(path);
}

QIcon pngIcon(const QStringList &paths) {
  QIcon icon;
  for (const QString &path : paths) {
    const QImage image = readPng(path);
    if (!image.isNull())
      icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

QIcon namedWindowIcon(const QString &name) {
  if (name.isEmpty())
    return {};
  const QDir sizes(QStringLiteral(":/images/") + name);
  QList<std::pair<QSize, QString>> pictures;
  // Picked by their suffix: a name filter would bring in (and compile) a
  // regular expression at every launch. Only the sizes are read here.
  for (const QString &picture : sizes.entryList(QDir::Files)) {
    if (!picture.endsWith(QLatin1String(".png")))
      continue;
    QImageReader reader(sizes.filePath(picture), "png");
    reader.setAutoDetectImageFormat(false);
    if (reader.size().isValid())
      pictures.append({reader.size(), sizes.filePath(picture)});
  }
  return pictures.isEmpty() ? namedIcon(name) : QIcon(new PngFilesIconEngine(pictures));
}

} // namespace platform
