/*
 * Keeps the selected tool row in one process-wide object and checks numbers before they become
 * rows. Selecting through an action stores the row before it posts, so an observer reading the
 * palette sees the new tool.
 */
#include "drawing/SKTToolPaletteController.h"

#include "drawing/DrawingNotifications.h"
#include "platform/NotificationCenter.h"

std::optional<SKTToolRow> toolRowFromIndex(int index) {
  if (index < 0 || index >= kToolRowCount)
    return std::nullopt;
  return SKTToolRow(index);
}

SKTToolPaletteController &SKTToolPaletteController::sharedToolPaletteController() {
  static SKTToolPaletteController *palette = new SKTToolPaletteController();
  return *palette;
}

void SKTToolPaletteController::SetSelectedTab(SKTToolRow row) {
  selectedRow_ = row;
}

QString SKTToolPaletteController::graphicClassNameForRow(SKTToolRow row) {
  // A row cast from a stray number, such as 16, gives an empty string here instead of an index
  // past the table.
  if (!toolRowFromIndex(toolRowIndex(row)))
    return {};
  return QString::fromLatin1(toolInfo(row).graphicClass);
}

void SKTToolPaletteController::selectToolAction(SKTToolRow row) {
  selectedRow_ = row;
  platform::NotificationCenter::defaultCenter().post(
      QString::fromLatin1(DrawingNotifications::SelectedToolDidChange), this);
}

void SKTToolPaletteController::selectArrowTool() {
  selectToolAction(SKTToolRow::Arrow);
}
