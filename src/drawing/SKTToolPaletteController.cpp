#include "drawing/SKTToolPaletteController.h"

#include "drawing/SKTGraphic.h"
#include "platform/NotificationCenter.h"

const char *const SKTToolPaletteController::SelectedToolDidChangeNotification =
    "SKTSelectedToolDidChange";

SKTToolPaletteController &SKTToolPaletteController::sharedToolPaletteController() {
  static SKTToolPaletteController *palette = new SKTToolPaletteController();
  return *palette;
}

void SKTToolPaletteController::SetSelectedTab(int row) { selectedRow_ = row; }

QString SKTToolPaletteController::graphicClassNameForRow(int row) {
  const QStringList names = SKTGraphic::graphicClassNames(); // rows 1..15 in order
  if (row < 1 || row > names.size())
    return {};
  return names[row - 1];
}

void SKTToolPaletteController::selectToolAction(int row) {
  selectedRow_ = row;
  platform::NotificationCenter::defaultCenter().post(
      QString::fromLatin1(SelectedToolDidChangeNotification), this);
}

void SKTToolPaletteController::selectArrowTool() { selectToolAction(2); }
