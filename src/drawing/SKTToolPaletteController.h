#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The rows of the tool palette. The numbers are the rows the toolbar and
// stored settings use: row 0 is the selection pointer, rows 1 to 15 create
// the graphic classes in SKTGraphic::graphicClassNames() order.
enum class SKTToolRow : int {
  Selection = 0,
  Rectangle = 1,
  Arrow = 2,
  Line = 3,
  Text = 4,
  Circle = 5,
  Crop = 6,
  Magnifier = 7,
  Eraser = 8,
  Step = 9,
  Highlighter = 10,
  Watermark = 11,
  Pixelate = 12,
  ArrowCaption = 13,
  CaptionText = 14,
  Pen = 15,
};

// The row of a number from outside (a toolbar segment, a stored value), or
// nothing when it names no row.
std::optional<SKTToolRow> toolRowFromIndex(int index);
inline int toolRowIndex(SKTToolRow row) {
  return int(row);
}

// The shared tool palette: which drawing tool is selected. The editor's
// toolbar selects rows and the canvas reads them.
class SKTToolPaletteController : public QObject {
  Q_OBJECT
public:
  static constexpr int RowCount = 16;
  static SKTToolPaletteController &sharedToolPaletteController();

  // Selects a row without posting anything.
  void SetSelectedTab(SKTToolRow row);
  SKTToolRow getSelectedIndex() const { return selectedRow_; }
  // The class name of the selected row; empty for the selection row.
  QString currentGraphicClass() const { return graphicClassNameForRow(selectedRow_); }
  static QString graphicClassNameForRow(SKTToolRow row);

  // The palette's own action: selects the row and posts
  // "SKTSelectedToolDidChange" with the palette as object.
  void selectToolAction(SKTToolRow row);
  void selectArrowTool();

private:
  SKTToolPaletteController() = default;
  SKTToolRow selectedRow_ = SKTToolRow::Selection;
};
