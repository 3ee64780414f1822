#pragma once

#include "drawing/ToolTable.h"

#include <QObject>
#include <QString>

#include <optional>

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
  static constexpr int RowCount = kToolRowCount;
  static SKTToolPaletteController &sharedToolPaletteController();

  // Selects a row without posting anything.
  void SetSelectedTab(SKTToolRow row);
  SKTToolRow getSelectedIndex() const { return selectedRow_; }
  // The class name of the selected row; empty for the selection row.
  QString currentGraphicClass() const { return graphicClassNameForRow(selectedRow_); }
  // The tool table's graphic class of the row; empty for the selection row.
  static QString graphicClassNameForRow(SKTToolRow row);

  // The palette's own action: selects the row and posts
  // "SKTSelectedToolDidChange" with the palette as object.
  void selectToolAction(SKTToolRow row);
  void selectArrowTool();

private:
  SKTToolPaletteController() = default;
  SKTToolRow selectedRow_ = SKTToolRow::Selection;
};
