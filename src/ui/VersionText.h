#pragma once

#include <QString>

namespace ui {

// Compares two texts with runs of digits taken as numbers ("1.10" > "1.9"):
// negative, 0 or positive as a sorts before, with or after b.
int compareVersionTexts(const QString &a, const QString &b);

} // namespace ui
