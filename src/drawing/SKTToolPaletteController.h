#pragma once

#include <QObject>
#include <QString>

// The shared tool palette: which drawing tool is selected. Rows 0 to 15;
// row 0 is the selection pointer, rows 1 to 15 create the graphic classes
// of graphicClassNameForRow(). The editor's toolbar selects rows and the
// canvas reads them.
class SKTToolPaletteController : public QObject {
  Q_OBJECT
public:
  static constexpr int RowCount = 16;
  static SKTToolPaletteController &sharedToolPaletteController();

  // Selects a row without posting anything.
  void SetSelectedTab(int row);
  int getSelectedIndex() const { return selectedRow_; }
  // The class name of the selected row; empty for row 0 or an unknown row.
  QString currentGraphicClass() const { return graphicClassNameForRow(selectedRow_); }
  static QString graphicClassNameForRow(int row);

  // The palette's own action: selects the row and posts
  // "SKTSelectedToolDidChange" with the palette as object.
  void selectToolAction(int row);
  void selectArrowTool();

  static const char *const SelectedToolDidChangeNotification;

private:
  SKTToolPaletteController() = default;
  int selectedRow_ = 0;
};
