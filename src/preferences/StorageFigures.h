#pragma once

#include <QString>

// The account's storage figures as the service sends them: a number, one
// space and a unit ("512 MB", "2 GB", "1.5 TB").
namespace StorageFigures {

// The figure in gigabytes (1 GB = 1024 MB = 1048576 KB, 1 TB = 1024 GB);
// a unit other than TB, MB, KB or B counts as GB. Unreadable text: 0.
double gigabytes(const QString &figure);

// Used share of the allowed storage, consumed / allowed with both figures
// converted from their units; 0 when the allowed figure is 0 or unreadable.
float usedFraction(const QString &consumed, const QString &allowed);

// "%@ of %@": consumed of allowed.
QString text(const QString &consumed, const QString &allowed);

} // namespace StorageFigures
