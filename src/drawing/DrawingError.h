#pragma once

#include <QString>

namespace drawing {

// An error of the drawing core, in the domain "SketchErrorDomain".
// Codes: 2, pasteboard data that is not a valid list of graphics;
// 3, nothing to render as an image.
struct DrawingError {
  QString domain;
  int code = 0;
  QString description;
  QString failureReason;

  bool isNull() const { return code == 0; }
};

inline const char *const SketchErrorDomain = "SketchErrorDomain";

enum DrawingErrorCode { UnknownPasteboardReadError = 2, UnknownWriteError = 3 };

// The error of that code with its texts from the "SKTError" table.
DrawingError makeDrawingError(int code);

} // namespace drawing
