#include "output/maker/MakerFileNames.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

namespace MakerFileNames {

QString exportFolder() {
  return QDir(platform::Folders::documents()).filePath(QStringLiteral("AnnotateVideo"));
}

QString quickShareBaseName(const QString &storedName, const QDateTime &now) {
  // Only the last part of the name counts: a stored name never reaches
  // outside the export folder.
  QString name = storedName;
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  name = name.section(QLatin1Char('/'), -1).trimmed();
  name.remove(QChar(0));
  for (const QString &ending : {QStringLiteral(".gif"), QStringLiteral(".mp4")})
    if (name.endsWith(ending, Qt::CaseInsensitive))
      name.chop(ending.size());
  while (name.startsWith(QLatin1Char('.')))
    name.remove(0, 1);
  if (!name.isEmpty())
    return name;
  const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
  // Printed with no decimals, as "%.0f" prints it: rounded to the nearest second.
  const qint64 seconds = qRound64(double(reference.msecsTo(now)) / 1000.0);
  return QStringLiteral("Korvel%1").arg(seconds);
}

QString withExtension(const QString &chosenPath, const QString &extension) {
  const QFileInfo info(chosenPath);
  const QString suffix = info.suffix();
  QString base = chosenPath;
  if (!suffix.isEmpty() && info.fileName() != QLatin1Char('.') + suffix)
    base.chop(suffix.size() + 1);
  return base + QLatin1Char('.') + extension;
}

} // namespace MakerFileNames
