#include "editor/ToolActions.h"

#include "drawing/SKTFreehand.h"
#include "drawing/SKTToolPaletteController.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "editor/EffectPopovers.h"
#include "platform/UndoManager.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {
SKTToolPaletteController &palette() {
  return SKTToolPaletteController::sharedToolPaletteController();
}
} // namespace

ToolActions::ToolActions(EditorViews &views, EditorToolbar &toolbar, EffectPopovers &popovers,
                         std::function<SKTGraphicView *()> canvas, QObject *parent)
    : QObject(parent), v_(views), toolbar_(toolbar), popovers_(popovers),
      canvas_(std::move(canvas)) {
  for (const SKTToolInfo &tool : kToolTable) {
    const SKTToolRow row = tool.row;
    actions_.insert(QLatin1String(tool.action),
                    [this, row](QObject *sender) { toolAction(row, sender); });
    // A remembered name other than the action is the tool's next-time
    // action: it brings the tool back without its popover.
    if (qstrcmp(tool.remembered, tool.action) != 0)
      actions_.insert(QLatin1String(tool.remembered), [this, row](QObject *) { nextTime(row); });
  }

  // Each tool button performs its own tool's action, with itself as sender.
  for (const SKTToolInfo &tool : kToolTable) {
    if (!hasOwnButton(tool))
      continue;
    QToolButton *b = v_.toolButton(tool.row);
    const SKTToolRow row = tool.row;
    connect(b, &QToolButton::clicked, this, [this, b, row] { choose(row, b); });
  }
}

bool ToolActions::perform(const QString &name, QObject *sender) {
  const auto it = actions_.constFind(name);
  if (it == actions_.constEnd())
    return false;
  (*it)(sender);
  return true;
}

void ToolActions::choose(SKTToolRow row, QObject *sender) {
  perform(QLatin1String(toolInfo(row).action), sender);
}

void ToolActions::toolAction(SKTToolRow row, QObject *sender) {
  palette().SetSelectedTab(row);
  showSelected(row);
  // The eraser's popover opens before the name and the cursor change.
  if (row == SKTToolRow::Eraser)
    popovers_.openEraser();
  lastSelectedGraphicString_ = QLatin1String(toolInfo(row).remembered);
  selectedToolDidChange();
  switch (row) {
  case SKTToolRow::Selection:
    popovers_.closeEraser();
    popovers_.closeMagnifier();
    popovers_.closePixelate();
    break;
  case SKTToolRow::Crop:
    popovers_.setCroppingViewStart(true);
    break;
  case SKTToolRow::Magnifier:
    popovers_.openMagnifier();
    break;
  case SKTToolRow::Pixelate:
    popovers_.openPixelate();
    break;
  case SKTToolRow::Watermark:
    if (sender && sender == v_.toolButton(SKTToolRow::Watermark))
      popovers_.openWatermarkPicker();
    break;
  default:
    break;
  }
}

void ToolActions::showSelected(SKTToolRow row) {
  QToolButton *own = v_.toolButton(row);
  toolbar_.selectButton(own);
  for (QToolButton *b : v_.toolButtons()) {
    if (b == own)
      continue;
    toolbar_.deselectButton(b);
    b->setIcon(toolbar_.plainIcon(b));
  }
}

void ToolActions::nextTime(SKTToolRow row) {
  palette().SetSelectedTab(row);
  lastSelectedGraphicString_ = QLatin1String(toolInfo(row).remembered);
  selectedToolDidChange();
}

QWidget *ToolActions::cursorHost() const {
  // The document cursor: the canvas's scroll view (or its container).
  SKTGraphicView *canvas = canvas_();
  return canvas ? canvas->parentWidget() : nullptr;
}

void ToolActions::selectedToolDidChange() {
  const QString cls = palette().currentGraphicClass();
  QCursor cursor(Qt::ArrowCursor);
  if (!cls.isEmpty())
    if (const SKTGraphicClass *info = SKTGraphic::graphicClass(cls); info && info->creationCursor)
      cursor = info->creationCursor();
  if (QWidget *host = cursorHost())
    host->setCursor(cursor);
  const SKTToolRow row = palette().getSelectedIndex();
  if (row == SKTToolRow::Selection)
    return;
  // Each effect popover belongs to its tool.
  if (row != SKTToolRow::Magnifier)
    popovers_.closeMagnifier();
  if (row != SKTToolRow::Eraser)
    popovers_.closeEraser();
  if (row != SKTToolRow::Pixelate)
    popovers_.closePixelate();
}

void ToolActions::mouseEnteredGraphic(const SKTGraphicPtr &graphic) {
  if (std::dynamic_pointer_cast<SKTEraser>(graphic) ||
      std::dynamic_pointer_cast<SKTHandLine>(graphic))
    return;
  switch (palette().getSelectedIndex()) {
  case SKTToolRow::Selection:
    return;
  case SKTToolRow::Pixelate:
    popovers_.closePixelate();
    break;
  case SKTToolRow::Magnifier:
    popovers_.closeMagnifier();
    break;
  case SKTToolRow::Eraser:
    popovers_.closeEraser();
    break;
  default:
    break;
  }
  palette().SetSelectedTab(SKTToolRow::Selection);
  if (QWidget *host = cursorHost())
    host->setCursor(Qt::OpenHandCursor);
}

void ToolActions::mouseExitedGraphic() {
  if (!lastSelectedGraphicString_.isEmpty())
    perform(lastSelectedGraphicString_, nullptr);
}

void ToolActions::addedArrowCaptionGraphic_withEvent(QMouseEvent *event) {
  // The canvas reports the arrow from inside its creation drag: the caption
  // is made once that drag has ended, as a click (a release) at the point
  // where the arrow started, which places a caption box of its least size.
  SKTGraphicView *canvas = canvas_();
  if (!canvas || !event)
    return;
  const QPointF at = event->position();
  const QPointF global = event->globalPosition();
  QPointer<SKTGraphicView> guard(canvas);
  QPointer<ToolActions> self(this);
  QTimer::singleShot(0, this, [self, guard, at, global] {
    if (!self)
      return;
    self->choose(SKTToolRow::CaptionText);
    if (guard) {
      QMouseEvent click(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
      platform::UndoManager *um = guard->undoManager();
      const int steps = um ? um->undoCount() : 0;
      guard->createGraphicOfClass_withEvent(
          QLatin1String(toolInfo(SKTToolRow::CaptionText).graphicClass), &click);
      // The arrow and its caption are one drawing: one Undo takes both.
      if (um && um->undoCount() == steps + 1)
        um->joinTopStepToPrevious();
      guard->stopEditing();
    }
    self->choose(SKTToolRow::Selection);
  });
}
