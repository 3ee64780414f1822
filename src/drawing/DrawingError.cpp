/*
 * Builds an error from its code alone: the code forms two string-table keys, and fixed English
 * sentences stand in for texts the table lacks.
 */
#include "drawing/DrawingError.h"

#include "drawing/DrawingStrings.h"

namespace drawing {

DrawingError makeDrawingError(int code) {
  DrawingError error;
  error.domain = QString::fromLatin1(SketchErrorDomain);
  error.code = code;
  const QString descriptionKey = QStringLiteral("description%1").arg(code);
  const QString reasonKey = QStringLiteral("failureReason%1").arg(code);
  error.description = localizedString(QStringLiteral("SKTError"), descriptionKey);
  // localizedString returns the key itself on a miss, so equality means no text was found.
  if (error.description == descriptionKey)
    error.description = QStringLiteral(
        "Sketch could not complete the operation because an unknown error occurred.");
  error.failureReason = localizedString(QStringLiteral("SKTError"), reasonKey);
  if (error.failureReason == reasonKey)
    error.failureReason = QStringLiteral("An unknown error occurred.");
  return error;
}

} // namespace drawing
