#include "platform/NamedImages.h"

#include <QFile>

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

} // namespace platform
