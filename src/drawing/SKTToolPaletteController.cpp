#include "drawing/SKTToolPaletteController.h"

#include "drawing/DrawingNotifications.h"
#include "drawing/SKTGraphic.h"
#include "platform/NotificationCenter.h"

std::optional<SKTToolRow> toolRowFromIndex(int index) {
  if (index < 0 || index >= SKTToolPaletteController::RowCount)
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
  const QStringList names = SKTGraphic::graphicClassNames(); // rows 1..15 in order
  const int index = toolRowIndex(row);
  if (index < 1 || index > names.size())
    return {};
  return names[index - 1];
}

void SKTToolPaletteController::selectToolAction(SKTToolRow row) {
  selectedRow_ = row;
  platform::NotificationCenter::defaultCenter().post(
      QString::fromLatin1(DrawingNotifications::SelectedToolDidChange), this);
}

void SKTToolPaletteController::selectArrowTool() {
  selectToolAction(SKTToolRow::Arrow);
}
