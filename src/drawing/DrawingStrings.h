#pragma once

#include <QString>

namespace drawing {

// Text of `key` in the drawing core's string table `table` ("UndoStrings",
// "SKTGraphic", "SKTError", "GraphicClassNames", "SKTGraphicView"). Each
// table is read once from the bundled resources; a missing text (or table)
// falls back to the key itself.
QString localizedString(const QString &table, const QString &key);

} // namespace drawing
