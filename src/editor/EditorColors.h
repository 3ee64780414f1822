#pragma once

#include "drawing/SKTGraphic.h"
#include "editor/EditorViews.h"
#include "editor/hooks/EditorDocumentAccess.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

class QColorDialog;
class QFontDialog;
class SKTGraphicView;

// The fill, stroke and font colours and the font: the one shared colour
// dialog (also the GIF maker's background colours) and the font dialog,
// which of the colours the dialog edits, and where a chosen colour goes:
// the swatch, the canvas's default for the next graphic, the stored
// default, and the selected graphic.
class EditorColors : public QObject {
  Q_OBJECT
public:
  struct Host {
    std::function<SKTGraphicView *()> canvas;
    std::function<SKTGraphicPtr()> target; // the selected graphic, or none
    std::function<EditorMode()> mode;
    std::function<void(const QColor &, bool preview)> backgroundColorChanged;
    std::function<void(const SKTGraphicList &)> refreshGraphicsForVideo;
  };
  enum class Editing { None, Fill, Stroke, Font, CanvasBackground, PreviewBackground };

  EditorColors(EditorViews &views, Host host, QObject *parent = nullptr);
  ~EditorColors() override;

  // The one colour dialog and font dialog of the process.
  static QColorDialog *sharedColorPanel();
  static QFontDialog *sharedFontPanel();
  static void closePanels();
  static bool sharedColorPanelVisible();

  // Reads the stored colours into the swatches and the canvas.
  void loadDefaults();

  // The openers (fill, stroke and font colour buttons; the maker's two
  // background buttons).
  void chnageColor();
  void strokeColorChange();
  void changeFontColor();
  void openBackgroundColor(bool preview);
  Editing editing() const { return editing_; }

  // A colour from the dialog: routed by what it edits.
  void changeColor(const QColor &color);
  void fontColorUpdate(const QColor &color);
  void fontButtonClicked();
  void changeFont(const QFont &font);

  // Canvas reports.
  void textSelected();
  void doubleClickSelected(bool isDoubleClick);

  QColor swatchColor(QFrame *swatch) const;

private:
  void openPanel(Editing editing, int d);
  void setSwatch(QFrame *swatch, const QColor &color);
  void applyToEditingView(const QColor *color, const QFont *font);
  void colourFromPanel(const QColor &color);

  EditorViews &v_;
  Host host_;
  Editing editing_ = Editing::None;
};
