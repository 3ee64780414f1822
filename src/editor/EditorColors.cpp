/*
 * Routes colours and fonts picked in two dialogs shared by the whole process to the editor that
 * last opened one of them. An opener records what is being edited, makes itself the owner and
 * shows the dialog; picks then come back live through colourFromPanel or changeFont. From there a
 * pick spreads, depending on what is edited, to the swatch, the canvas, the stored settings, and
 * the selected graphic or its open text view. The dialogs outlive a single editor, so a report is
 * acted on only while its receiver is still the owner.
 */
#include "editor/EditorColors.h"

#include "drawing/canvas/SKTGraphicView.h"
#include "platform/Settings.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>

namespace {
QPointer<QColorDialog> colorPanel;
QPointer<QFontDialog> fontPanel;
// One owner covers both dialogs: if editor B opens the font dialog while editor A's colour
// connection still exists, A's colour picks are dropped because the owner is now B.
QPointer<EditorColors> panelOwner; // the editor the panels report to

bool isTextOrStep(const SKTGraphicPtr &g) {
  return g && (g->isTextLike() || g->isStep());
}
} // namespace

// Made on first use and without a parent, so the dialog survives the editor that asked for it. It
// has no buttons, so there is no accept step: picks arrive through currentColorChanged.
QColorDialog *EditorColors::sharedColorPanel() {
  if (!colorPanel) {
    colorPanel = new QColorDialog;
    colorPanel->setObjectName(QStringLiteral("sharedColorPanel"));
    colorPanel->setOption(QColorDialog::NoButtons);
    colorPanel->setWindowTitle(QObject::tr("Colours"));
  }
  return colorPanel;
}

QFontDialog *EditorColors::sharedFontPanel() {
  if (!fontPanel) {
    fontPanel = new QFontDialog;
    fontPanel->setObjectName(QStringLiteral("sharedFontPanel"));
    fontPanel->setOption(QFontDialog::NoButtons);
  }
  return fontPanel;
}

bool EditorColors::sharedColorPanelVisible() {
  return colorPanel && colorPanel->isVisible();
}

void EditorColors::closePanels() {
  if (colorPanel)
    colorPanel->hide();
  if (fontPanel)
    fontPanel->hide();
}

// The views must already hold their buttons, and must outlive this object because v_ is a
// reference. The host's canvas, target and mode are called unchecked and have to be set;
// backgroundColorChanged and refreshGraphicsForVideo may be left empty.
EditorColors::EditorColors(EditorViews &views, Host host, QObject *parent)
    : QObject(parent), v_(views), host_(std::move(host)) {
  connect(v_.fill.button, &QToolButton::clicked, this, [this] { chnageColor(); });
  connect(v_.stroke.button, &QToolButton::clicked, this, [this] { strokeColorChange(); });
  connect(v_.fontColor.button, &QToolButton::clicked, this, [this] { changeFontColor(); });
  connect(v_.fontPanelButton, &QToolButton::clicked, this, [this] { fontButtonClicked(); });
}

EditorColors::~EditorColors() {
  // An editor destroyed after another has taken over the panels leaves them open for the new
  // owner.
  if (panelOwner == this)
    closePanels();
}

void EditorColors::setSwatch(QFrame *swatch, const QColor &c) {
  // swatchColor reads the colour back from this property, so the style sheet below serves painting
  // alone and need not be parsed.
  swatch->setProperty("swatchColor", c);
  swatch->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); border: 1px solid gray;")
                            .arg(c.red())
                            .arg(c.green())
                            .arg(c.blue())
                            .arg(c.alpha()));
}

QColor EditorColors::swatchColor(QFrame *swatch) const {
  return swatch->property("swatchColor").value<QColor>();
}

void EditorColors::loadDefaults() {
  const QColor fill = settings::fillColor.get();
  const QColor stroke = settings::strokeColor.get();
  const QColor font = settings::fontColor.get();
  setSwatch(v_.fill.swatch, fill);
  setSwatch(v_.stroke.swatch, stroke);
  setSwatch(v_.fontColor.swatch, font);
  if (SKTGraphicView *canvas = host_.canvas()) {
    canvas->fillColor = fill;
    canvas->strokeColor = stroke;
    canvas->fontColor = font;
  }
}

// The panel opens 400 to the right of the window frame's left edge and d below its top: with the
// frame at (100, 80), the stroke button's 75 puts it at (500, 155).
void EditorColors::openPanel(Editing editing, int d) {
  QColorDialog *panel = sharedColorPanel();
  panel->hide();
  panel->setOption(QColorDialog::ShowAlphaChannel);
  editing_ = editing;
  panelOwner = this;
  // Drops the connections of earlier openings; otherwise a second opening by the same editor would
  // handle each pick twice.
  panel->disconnect(SIGNAL(currentColorChanged(QColor)));
  QPointer<EditorColors> self(this);
  connect(panel, &QColorDialog::currentColorChanged, this, [self](const QColor &c) {
    if (self && panelOwner == self)
      self->colourFromPanel(c);
  });
  if (QWidget *w = v_.window) {
    const QRect frame = w->frameGeometry();
    panel->move(frame.x() + 400, frame.y() + d);
  }
  panel->show();
  panel->raise();
}

void EditorColors::colourFromPanel(const QColor &c) {
  if (editing_ == Editing::Font)
    fontColorUpdate(c);
  else
    changeColor(c);
}

void EditorColors::chnageColor() {
  openPanel(Editing::Fill, 50);
}
void EditorColors::strokeColorChange() {
  openPanel(Editing::Stroke, 75);
}
void EditorColors::changeFontColor() {
  const SKTGraphicPtr g = host_.target();
  SKTGraphicView *canvas = host_.canvas();
  // fontColorUpdate reaches existing text only through an open text view, so a selected text or
  // step graphic is put into editing first. An edit already in progress is left as it is.
  if (isTextOrStep(g) && canvas && !canvas->editingView())
    canvas->startEditingGraphic(g);
  openPanel(Editing::Font, 98);
}
void EditorColors::openBackgroundColor(bool preview) {
  openPanel(preview ? Editing::PreviewBackground : Editing::CanvasBackground, 50);
}

void EditorColors::changeColor(const QColor &c) {
  SKTGraphicView *canvas = host_.canvas();
  const SKTGraphicPtr g = host_.target();
  // While the canvas reports a double-clicked graphic, fill and stroke picks match no branch
  // below: swatch, setting and graphic keep their colour, and just the repaint and the video
  // refresh run.
  const bool doubleClick = canvas && canvas->doubleClickGraphic();
  if (editing_ == Editing::Stroke && !doubleClick) {
    // The swatch and the default change whether or not a graphic is
    // selected; the selected graphic, if any, takes the colour too.
    setSwatch(v_.stroke.swatch, c);
    if (canvas)
      canvas->strokeColor = c;
    settings::strokeColor.set(c);
    if (g)
      g->setScriptingStrokeColor(c);
  } else if (editing_ == Editing::Fill && !doubleClick) {
    setSwatch(v_.fill.swatch, c);
    if (canvas)
      canvas->fillColor = c;
    settings::fillColor.set(c);
    if (g)
      g->setScriptingFillColor(c);
  } else if (editing_ == Editing::CanvasBackground || editing_ == Editing::PreviewBackground) {
    // Both backgrounds share this one stored colour; the flag passed to the host tells which of
    // them was being edited.
    settings::canvasBackgroundColor.set(c);
    if (host_.backgroundColorChanged)
      host_.backgroundColorChanged(c, editing_ == Editing::PreviewBackground);
  }
  if (canvas)
    canvas->update();
  if (g && host_.mode() == EditorMode::Video && host_.refreshGraphicsForVideo)
    host_.refreshGraphicsForVideo({g});
}

// A null colour or font leaves that attribute alone. Nothing happens unless a QTextEdit is open
// and the target is a text or step graphic.
void EditorColors::applyToEditingView(const QColor *color, const QFont *font) {
  SKTGraphicView *canvas = host_.canvas();
  auto *edit = canvas ? qobject_cast<QTextEdit *>(canvas->editingView()) : nullptr;
  if (!edit || !isTextOrStep(host_.target()))
    return;
  // A separate cursor covers the whole document without moving the user's caret or selection.
  // Merging overwrites just the properties set in the format, so a new colour keeps bold words
  // bold.
  QTextCursor all(edit->document());
  all.select(QTextCursor::Document);
  QTextCharFormat format;
  if (color)
    format.setForeground(*color);
  if (font)
    format.setFont(*font);
  all.mergeCharFormat(format);
  // The merge covers text already there; setting the font and colour on the widget carries them
  // over to what is typed next.
  if (font)
    edit->setFont(*font);
  if (color)
    edit->setTextColor(*color);
}

void EditorColors::fontColorUpdate(const QColor &c) {
  // Guards direct callers: a font colour is ignored while the panel edits one of the other
  // colours.
  if (editing_ != Editing::Font)
    return;
  setSwatch(v_.fontColor.swatch, c);
  applyToEditingView(&c, nullptr);
  if (SKTGraphicView *canvas = host_.canvas())
    canvas->fontColor = c;
  settings::fontColor.set(c);
}

void EditorColors::fontButtonClicked() {
  const SKTGraphicPtr g = host_.target();
  SKTGraphicView *canvas = host_.canvas();
  if (isTextOrStep(g) && canvas && !canvas->editingView())
    canvas->startEditingGraphic(g);
  QFontDialog *panel = sharedFontPanel();
  panelOwner = this;
  panel->disconnect(SIGNAL(currentFontChanged(QFont)));
  QPointer<EditorColors> self(this);
  connect(panel, &QFontDialog::currentFontChanged, this, [self](const QFont &f) {
    if (self && panelOwner == self)
      self->changeFont(f);
  });
  panel->show();
  panel->raise();
}

// The font goes to the canvas for later text, to the selected graphic directly, and to the text
// view if one is open.
void EditorColors::changeFont(const QFont &f) {
  SKTGraphicView *canvas = host_.canvas();
  if (canvas)
    canvas->font = f;
  if (const SKTGraphicPtr g = host_.target())
    g->setTextFont(f);
  applyToEditingView(nullptr, &f);
}

void EditorColors::textSelected() {
  const SKTGraphicPtr g = host_.target();
  // The colour panel stays up for a selected step graphic; for other graphics, or none, it is
  // hidden if this editor owns it.
  if (!(g && g->isStep()) && colorPanel && panelOwner == this)
    colorPanel->hide();
  v_.fontColorContainer->show();
}

void EditorColors::doubleClickSelected(bool) {
  if (colorPanel && panelOwner == this)
    colorPanel->hide();
  v_.fontColorContainer->show();
}
