#include "platform/NamedImages.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

namespace platform {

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
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (!image.isNull())
      icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

QIcon namedWindowIcon(const QString &name) {
  if (name.isEmpty())
    return {};
  const QDir sizes(QStringLiteral(":/images/") + name);
  QStringList pictures;
  // Picked by their suffix: a name filter would bring in (and compile) a
  // regular expression at every launch.
  for (const QString &picture : sizes.entryList(QDir::Files))
    if (picture.endsWith(QLatin1String(".png")))
      pictures << sizes.filePath(picture);
  const QIcon icon = pngIcon(pictures);
  return icon.isNull() ? namedIcon(name) : icon;
}

} // namespace platform
