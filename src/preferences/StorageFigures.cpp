/*
 * Turns storage figures from text into numbers and display text; usedFraction() relies on
 * gigabytes() to bring both figures to one unit before dividing.
 */
#include "preferences/StorageFigures.h"

namespace StorageFigures {

double gigabytes(const QString &figure) {
  const QString t = figure.trimmed();
  const qsizetype space = t.indexOf(QLatin1Char(' '));
  // "512 MB" splits into "512" and "MB" and gives 0.5; a bare "2" has no unit and stays 2.
  const QString number = space < 0 ? t : t.left(space);
  const QString unit = space < 0 ? QString() : t.mid(space + 1).trimmed().toUpper();
  bool ok = false;
  const double value = number.toDouble(&ok);
  if (!ok || value < 0)
    return 0;
  if (unit == QLatin1String("TB"))
    return value * 1024.0;
  if (unit == QLatin1String("MB"))
    return value / 1024.0;
  if (unit == QLatin1String("KB"))
    return value / 1048576.0;
  if (unit == QLatin1String("B") || unit == QLatin1String("BYTES"))
    return value / 1073741824.0;
  return value;
}

float usedFraction(const QString &consumed, const QString &allowed) {
  const double limit = gigabytes(allowed);
  if (!(limit > 0))
    return 0.0f;
  // "512 MB" of "2 GB" gives 0.5 / 2 = 0.25. Consumption above the allowance gives more than 1.
  return float(gigabytes(consumed) / limit);
}

QString text(const QString &consumed, const QString &allowed) {
  return QStringLiteral("%1 of %2").arg(consumed, allowed);
}

} // namespace StorageFigures
