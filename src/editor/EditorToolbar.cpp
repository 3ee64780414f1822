/*
 * Draws the toolbar's and footer's resting looks and swaps them as the pointer comes and goes.
 * applyIcons paints everything once for a mode; buttons passed to addTrackingAreaToButton then
 * report through eventFilter to mouseEntered and mouseExited, which restyle just the button or
 * output control concerned. The current look is kept on the button itself as a property, while the
 * selected tool is asked of the shared palette controller at each event, so hovering leaves a
 * selected button alone. Glyphs are pixmaps with their colour baked in, so applyIcons has to run
 * again after a change of appearance.
 */
#include "editor/EditorToolbar.h"

#include "drawing/ImageUtilities.h"
#include "drawing/SKTToolPaletteController.h"
#include "ui/ColorManager.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"
#include "ui/PlainLooks.h"
#include "ui/StyleSheets.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPixmap>

const QColor EditorToolbar::kOutputHoverText = QColor(19, 144, 15);
const QColor EditorToolbar::kOutputText = QColor(39, 39, 39);

namespace {
using ui::restyle;
// Alpha is written as 0 to 255, which Qt style sheets accept, so Qt::transparent becomes
// rgba(0,0,0,0).
QString rgba(const QColor &c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(c.red())
      .arg(c.green())
      .arg(c.blue())
      .arg(c.alpha());
}
// A real 20 x 20 icon with nothing visible in it, unlike QIcon(), which is null. The fill is
// needed because a new QPixmap holds undefined pixels.
QIcon blankIcon() {
  QPixmap blank(20, 20);
  blank.fill(Qt::transparent);
  return QIcon(blank);
}
} // namespace

EditorToolbar::EditorToolbar(EditorViews &views, QObject *parent) : QObject(parent), v_(views) {}

QIcon EditorToolbar::glyph(const QString &name, const QColor &color, double turn) {
  QImage image = FontManager::icon(name, color, QSizeF(20, 20));
  // Without an image there is nothing to turn or convert. Callers that go on to take pixmap(20,
  // 20) from the null icon get a null pixmap.
  if (image.isNull())
    return QIcon();
  if (turn != 0)
    image = NSImage::imageRotatedByDegreesWithDegrees(image, float(turn));
  return QIcon(QPixmap::fromImage(image));
}

void EditorToolbar::applyIcons(EditorMode mode) {
  FontManager::loadFonts(); // nothing when the launch has loaded them
  const QColor icon = ColorManager::colorCanvasIcon();
  const QColor gray = ColorManager::colorCanvasToolSaveGray();
  const QColor undoRedo = ColorManager::colorCanvasToolUndoRedo();
  struct Row {
    QAbstractButton *button;
    QString tooltip;
  };
  const Row tips[] = {
      {v_.iUndo, tr("Undo")},
      {v_.iRedo, tr("Redo")},
      {v_.fontPanelButton, tr("Font")},
      {v_.thicknessButton, tr("Thickness")},
      {v_.fill.button, tr("Fill colour")},
      {v_.stroke.button, tr("Stroke colour")},
      {v_.fontColor.button, tr("Text colour")},
  };
  for (const Row &r : tips)
    r.button->setToolTip(r.tooltip);
  // A tool without a button of its own maps to another tool's button, so giving it a tooltip here
  // would overwrite the one that belongs there.
  for (const SKTToolInfo &tool : kToolTable)
    if (hasOwnButton(tool))
      v_.toolButton(tool.row)->setToolTip(tr(tool.tooltip));
  for (QToolButton *b : v_.toolButtons())
    b->setIcon(plainIcon(b));
  v_.iUndo->setIcon(glyph(FontName::imageUndo(), undoRedo));
  v_.iRedo->setIcon(glyph(FontName::imageRedo(), undoRedo));
  v_.thicknessButton->setIcon(glyph(FontName::imageThickness(), icon));
  v_.fontPanelButton->setIcon(glyph(FontName::imageFont(), icon));
  for (const OutputControl *c :
       {&v_.saveOnline, &v_.quickSaveOnline, &v_.saveLocally, &v_.more, &v_.previewAs})
    c->image->setPixmap(glyph(outputIconName(*c), gray).pixmap(20, 20));
  // The theme's grey, readable on the footer in both appearances; the
  // drag-out handle's box is white in both.
  v_.btnZoomDecrease->setIcon(glyph(FontName::imageSubtract(), gray));
  v_.btnZoomIncrease->setIcon(glyph(FontName::imageAdd(), gray));
  // In the other modes the handle's pixmap is left as it was.
  if (mode == EditorMode::Image)
    v_.dragOutsideImageView->setPixmap(
        glyph(FontName::imageDoubleDownArrow(), QColor(110, 110, 110)).pixmap(20, 20));

  // The bars and the words on them follow the theme with the glyphs, so
  // the glyphs and labels stay readable in both appearances.
  const QColor bar = ColorManager::colorCanvasToolbarBackground();
  ui::setPlainBackground(v_.iToolBar, bar);
  ui::setPlainBackground(v_.vwFooter, bar);
  for (const OutputControl *c :
       {&v_.saveOnline, &v_.quickSaveOnline, &v_.saveLocally, &v_.more, &v_.previewAs})
    ui::setPlainText(c->label, outputText(), 12);
  // These captions sit inside their buttons, which get style sheets of their own from setLook, so
  // the colour has to come from a sheet on the label rather than from its palette.
  for (const ColorControl *c : {&v_.fill, &v_.stroke, &v_.fontColor})
    restyle(c->label, QStringLiteral("color: %1; font-size: 11px;").arg(rgba(outputText())));
  ui::setPlainText(v_.lblZoomFactor, outputText());
  for (QFrame *line : {v_.sep1, v_.sep2, v_.sep3, v_.sep4})
    if (line)
      ui::setPlainBackground(line, ColorManager::colorCanvasIconSelectionBorder());

  // The crop controls.
  restyle(
      v_.btnApplyCrop,
      QStringLiteral("QPushButton { background: %1; color: white; font-size: 15px; border: 0.5px "
                     "solid %1; }")
          .arg(rgba(ColorManager::colorCanvasToolSaveGreen())));
  restyle(v_.cancelCropButton,
          QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; }")
              .arg(rgba(gray)));
  ui::setPlainText(v_.cancelCropLabel, gray);
}

QColor EditorToolbar::outputText() {
  return NSApplication::rsIsDarkMode() ? ColorManager::colorCanvasToolbarText() : kOutputText;
}

QColor EditorToolbar::outputHoverText() {
  return NSApplication::rsIsDarkMode() ? ColorManager::colorCanvasToolSaveGreen()
                                       : kOutputHoverText;
}

// The control is recognised by its address, so c must be the member of v_ itself; a copy would
// fall through to the online icon. That last icon serves both online controls.
QString EditorToolbar::outputIconName(const OutputControl &c) const {
  if (&c == &v_.saveLocally)
    return FontName::imageSaveLocally();
  if (&c == &v_.more)
    return FontName::imageMoreButton();
  if (&c == &v_.previewAs)
    return FontName::imagePreview();
  return FontName::imageSaveOnline();
}

QIcon EditorToolbar::plainIcon(QAbstractButton *b) const {
  const QColor icon = ColorManager::colorCanvasIcon();
  // Tools come first: the tag leads to the table row, which supplies the glyph and its turn in
  // degrees.
  if (const std::optional<SKTToolRow> row = ownToolOf(b)) {
    const SKTToolInfo &tool = toolInfo(*row);
    return glyph(tool.glyph(), icon, tool.glyphTurn);
  }
  if (b == v_.iUndo)
    return glyph(FontName::imageUndo(), ColorManager::colorCanvasToolUndoRedo());
  if (b == v_.iRedo)
    return glyph(FontName::imageRedo(), ColorManager::colorCanvasToolUndoRedo());
  // The colour buttons show their swatch and caption, drawn over "blank".
  if (b == v_.fill.button || b == v_.stroke.button || b == v_.fontColor.button)
    return blankIcon();
  // The font and thickness buttons keep their own glyph.
  if (b == v_.fontPanelButton)
    return glyph(FontName::imageFont(), icon);
  if (b == v_.thicknessButton)
    return glyph(FontName::imageThickness(), icon);
  return QIcon();
}

void EditorToolbar::setLook(QAbstractButton *b, const char *look, const QColor &background,
                            int borderWidth, const QColor &border) {
  if (!b)
    return;
  // The name is stored beside the sheet so that lookOf can answer without parsing colours. Both
  // must change together, which is why the four looks all pass through here.
  b->setProperty("look", QLatin1String(look));
  restyle(b, QStringLiteral("QToolButton { background: %1; border: %2px solid %3; "
                            "border-radius: 3px; }")
                 .arg(rgba(background))
                 .arg(borderWidth)
                 .arg(rgba(border)));
}

QString EditorToolbar::lookOf(const QAbstractButton *b) {
  const QString look = b ? b->property("look").toString() : QString();
  // A null button, or one that never had a look set, counts as plain.
  return look.isEmpty() ? QStringLiteral("plain") : look;
}

// Unlike the hover looks, this one does not ask hoverLooksEnabled, so a selection can be shown
// while the crop overlay is up.
void EditorToolbar::selectButton(QAbstractButton *b) {
  setLook(b, "selected", ColorManager::colorcanvasToolBackgroundSelection(), 1,
          ColorManager::colorCanvasIconSelectionBorder());
}
void EditorToolbar::deselectButton(QAbstractButton *b) {
  setLook(b, "plain", Qt::transparent, 0, Qt::transparent);
}
void EditorToolbar::selectButtonHover(QAbstractButton *b) {
  if (hoverLooksEnabled())
    setLook(b, "hover", ColorManager::colorcanvasToolBackgroundSelectionHover(), 1,
            ColorManager::colorCanvasIconSelectionBorder());
}
// Gives the same result as deselectButton, but does nothing while the crop overlay shows.
void EditorToolbar::deselectButtonHover(QAbstractButton *b) {
  if (hoverLooksEnabled())
    setLook(b, "plain", Qt::transparent, 0, Qt::transparent);
}

bool EditorToolbar::hoverLooksEnabled() const {
  // The crop overlay covers the buttons: no hover looks while it shows.
  return !v_.buttonsDiableView || v_.buttonsDiableView->isHidden();
}

std::optional<SKTToolRow> EditorToolbar::ownToolOf(const QAbstractButton *b) const {
  // A tool button's tag is its tool's row.
  const QVariant tag = b ? b->property("tag") : QVariant();
  if (!tag.isValid())
    return std::nullopt;
  const std::optional<SKTToolRow> row = toolRowFromIndex(tag.toInt());
  // The tag alone is not enough: the button must also be the one registered for that row, and the
  // row must have its own button. The test of row comes first because the others dereference it.
  // Settings buttons carry the tag -1, which is no tool's row.
  if (!row || v_.toolButton(*row) != b || !hasOwnButton(toolInfo(*row)))
    return std::nullopt;
  return row;
}

// Settings and output buttons have no tool row, so they are never selected.
bool EditorToolbar::isSelected(const QAbstractButton *b) const {
  const std::optional<SKTToolRow> row = ownToolOf(b);
  return row && *row == SKTToolPaletteController::sharedToolPaletteController().getSelectedIndex();
}

bool EditorToolbar::isToolOrSetting(const QAbstractButton *b) const {
  if (ownToolOf(b))
    return true;
  for (const QAbstractButton *s :
       {static_cast<QAbstractButton *>(v_.iUndo), static_cast<QAbstractButton *>(v_.iRedo),
        static_cast<QAbstractButton *>(v_.fill.button),
        static_cast<QAbstractButton *>(v_.stroke.button),
        static_cast<QAbstractButton *>(v_.fontColor.button),
        static_cast<QAbstractButton *>(v_.fontPanelButton),
        static_cast<QAbstractButton *>(v_.thicknessButton)})
    if (s == b)
      return true;
  return false;
}

const OutputControl *EditorToolbar::outputControlFor(const QAbstractButton *b) const {
  for (const OutputControl *c :
       {&v_.saveOnline, &v_.quickSaveOnline, &v_.saveLocally, &v_.more, &v_.previewAs})
    if (c->button == b)
      return c;
  return nullptr;
}

void EditorToolbar::addTrackingAreaToButton(QAbstractButton *b) {
  if (!b || tracked_.contains(b))
    return;
  // Recorded before the filter is installed, so a repeated call stops at the check above.
  tracked_.insert(b);
  b->setAttribute(Qt::WA_Hover);
  b->installEventFilter(this);
  // The pointer serves only as a key here and is not dereferenced. Removing it matters because a
  // later button could get the same address and would then be taken for registered. With this as
  // context, the connection ends if the toolbar goes first.
  connect(b, &QObject::destroyed, this, [this, b] { tracked_.remove(b); });
}

bool EditorToolbar::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
    auto *b = qobject_cast<QAbstractButton *>(watched);
    if (b && tracked_.contains(b)) {
      if (event->type() == QEvent::Enter)
        mouseEntered(b);
      else
        mouseExited(b);
    }
  }
  // The base class returns false, so the button still receives its own enter and leave events.
  return QObject::eventFilter(watched, event);
}

void EditorToolbar::mouseEntered(QAbstractButton *b) {
  if (!isSelected(b) && isToolOrSetting(b))
    selectButtonHover(b);
  // Output controls are not in isToolOrSetting, so they skip the background and border and change
  // only their label and icon.
  if (const OutputControl *c = outputControlFor(b)) {
    ui::setPlainText(c->label, outputHoverText(), 12);
    c->image->setPixmap(
        glyph(outputIconName(*c), ColorManager::colorCanvasToolSaveGreen()).pixmap(20, 20));
  }
}

void EditorToolbar::mouseExited(QAbstractButton *b) {
  if (!isSelected(b)) {
    deselectButtonHover(b);
    // For other buttons plainIcon returns a null icon, which would wipe whatever icon they have.
    if (isToolOrSetting(b))
      b->setIcon(plainIcon(b));
  }
  if (const OutputControl *c = outputControlFor(b)) {
    ui::setPlainText(c->label, outputText(), 12);
    c->image->setPixmap(
        glyph(outputIconName(*c), ColorManager::colorCanvasToolSaveGray()).pixmap(20, 20));
  }
}
