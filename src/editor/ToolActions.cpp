#include "editor/ToolActions.h"

#include "drawing/SKTFreehand.h"
#include "drawing/SKTToolPaletteController.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "editor/EffectPopovers.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {
SKTToolPaletteController &palette() {
  return SKTToolPaletteController::sharedToolPaletteController();
}
} // namespace

const QList<ToolTableRow> &ToolActions::table() {
  static const QList<ToolTableRow> rows = {
      {0, "iSelection", "Selection:", "Selection:", ""},
      {1, "iRectangle", "DrawRectangle:", "DrawRectangle:", "SKTRectangle"},
      {2, "iArrow", "DrawArrow:", "DrawArrow:", "SKTArrow"},
      {3, "iLine", "DrawLine:", "DrawLine:", "SKTLine"},
      {4, "iTextView", "DrawTextview:", "DrawTextview:", "SKTText"},
      {5, "iCircle", "DrawCircle:", "DrawCircle:", "SKTCircle"},
      {6, "cropButton", "DrawCrop:", "DrawCrop:", "SKTCropView"},
      {7, "btnMagnifier", "DrawMagnifier:", "DrawMagnifierNextTime:", "SKTMagnifier"},
      {8, "btnEraser", "DrawEraser:", "DrawEraserNextTime:", "SKTEraser"},
      {9, "btnSteps", "DrawSteps:", "DrawSteps:", "SKTStep"},
      {10, "btnHightLighter", "DrawHighLighter:", "DrawHighLighter:", "SKTHightlighter"},
      {11, "btnWatermark", "DrawWaterMark:", "DrawWaterMark:", "SKTWatermark"},
      {12, "btnPixelate", "DrawPixelate:", "drawPixelateNextTime:", "SKTPixelate"},
      {13, "iArrowCaption", "DrawArrowCaption:", "DrawArrowCaption:", "SKTArrowCaption"},
      {14, "iTextView", "DrawCaptionTextview:", "DrawCaptionTextview:", "SKTCaptionText"},
      {15, "iHandLine", "DrawHandLine:", "DrawHandLineNextTime:", "SKTHandLine"},
  };
  return rows;
}

ToolActions::ToolActions(EditorViews &views, EditorToolbar &toolbar, EffectPopovers &popovers,
                         std::function<SKTGraphicView *()> canvas, QObject *parent)
    : QObject(parent), v_(views), toolbar_(toolbar), popovers_(popovers),
      canvas_(std::move(canvas)) {
  for (const ToolTableRow &r : table()) {
    const int row = r.row;
    const QString remembered = QLatin1String(r.remembered);
    QToolButton *own = v_.toolButtonForRow(row);
    std::function<void(QObject *)> action;
    switch (row) {
    case 0:
      action = [this, own, remembered](QObject *) {
        toolAction(0, own, remembered);
        popovers_.closeEraser();
        popovers_.closeMagnifier();
        popovers_.closePixelate();
      };
      break;
    case 6:
      action = [this, own, remembered](QObject *) {
        toolAction(6, own, remembered);
        popovers_.setCroppingViewStart(true);
      };
      break;
    case 7:
      action = [this, own, remembered](QObject *) {
        toolAction(7, own, remembered);
        popovers_.openMagnifier();
      };
      break;
    case 12:
      action = [this, own, remembered](QObject *) {
        toolAction(12, own, remembered);
        popovers_.openPixelate();
      };
      break;
    case 8:
      // The eraser's popover opens before the name and the cursor change.
      action = [this, own, remembered](QObject *) {
        palette().SetSelectedTab(SKTToolRow::Eraser);
        for (QToolButton *b : v_.toolButtons()) {
          if (b == own)
            continue;
          toolbar_.deselectButton(b);
          b->setIcon(toolbar_.plainIcon(b));
        }
        toolbar_.selectButton(own);
        popovers_.openEraser();
        lastSelectedGraphicString_ = remembered;
        selectedToolDidChange();
      };
      break;
    case 11:
      action = [this, own, remembered](QObject *sender) {
        toolAction(11, own, remembered);
        if (sender && sender == v_.btnWatermark)
          popovers_.openWatermarkPicker();
      };
      break;
    default:
      action = [this, row, own, remembered](QObject *) { toolAction(row, own, remembered); };
    }
    actions_.insert(QLatin1String(r.action), action);
  }
  actions_.insert(QStringLiteral("DrawMagnifierNextTime:"),
                  [this](QObject *) { nextTime(7, QStringLiteral("DrawMagnifierNextTime:")); });
  actions_.insert(QStringLiteral("DrawEraserNextTime:"),
                  [this](QObject *) { nextTime(8, QStringLiteral("DrawEraserNextTime:")); });
  actions_.insert(QStringLiteral("DrawHandLineNextTime:"),
                  [this](QObject *) { nextTime(15, QStringLiteral("DrawHandLineNextTime:")); });
  actions_.insert(QStringLiteral("drawPixelateNextTime:"),
                  [this](QObject *) { nextTime(12, QStringLiteral("drawPixelateNextTime:")); });

  // Each tool button performs its own action, with itself as sender.
  for (const ToolTableRow &r : table()) {
    if (r.row == 14)
      continue; // the text button's action is row 4's
    QToolButton *b = v_.toolButtonForRow(r.row);
    const QString name = QLatin1String(r.action);
    connect(b, &QToolButton::clicked, this, [this, b, name] { perform(name, b); });
  }
}

bool ToolActions::perform(const QString &name, QObject *sender) {
  const auto it = actions_.constFind(name);
  if (it == actions_.constEnd())
    return false;
  (*it)(sender);
  return true;
}

void ToolActions::toolAction(int row, QToolButton *own, const QString &remembered) {
  palette().SetSelectedTab(SKTToolRow(row));
  toolbar_.selectButton(own);
  for (QToolButton *b : v_.toolButtons()) {
    if (b == own)
      continue;
    toolbar_.deselectButton(b);
    b->setIcon(toolbar_.plainIcon(b));
  }
  lastSelectedGraphicString_ = remembered;
  selectedToolDidChange();
}

void ToolActions::nextTime(int row, const QString &name) {
  palette().SetSelectedTab(SKTToolRow(row));
  lastSelectedGraphicString_ = name;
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
  const int row = toolRowIndex(palette().getSelectedIndex());
  if (row == 0)
    return;
  if (row != 7)
    popovers_.closeMagnifier();
  if (row != 8)
    popovers_.closeEraser();
  if (row != 12)
    popovers_.closePixelate();
}

void ToolActions::mouseEnteredGraphic(const SKTGraphicPtr &graphic) {
  if (std::dynamic_pointer_cast<SKTEraser>(graphic) ||
      std::dynamic_pointer_cast<SKTHandLine>(graphic))
    return;
  const int row = toolRowIndex(palette().getSelectedIndex());
  if (row == 0)
    return;
  if (row == 12)
    popovers_.closePixelate();
  else if (row == 7)
    popovers_.closeMagnifier();
  else if (row == 8)
    popovers_.closeEraser();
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
    self->perform(QStringLiteral("DrawCaptionTextview:"));
    if (guard) {
      QMouseEvent click(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
      guard->createGraphicOfClass_withEvent(QStringLiteral("SKTCaptionText"), &click);
      guard->stopEditing();
    }
    self->perform(QStringLiteral("Selection:"));
  });
}
