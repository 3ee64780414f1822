// The editor window in image mode: set-up, sizing, zoom, the Edit menu's
// state, closing and teardown.
#include "EditorTestSupport.h"

#include "app/Fakes.h"

#include "appcore/menu/EditorMenus.h"
#include "drawing/canvas/SKTZoomingScrollView.h"
#include "editor/EditorColors.h"
#include "editor/EditorToolbar.h"
#include "editor/EditorZoom.h"
#include "editor/EffectPopovers.h"
#include "editor/GraphicContextMenu.h"
#include "editor/hooks/EditorMakerHooks.h"
#include "platform/NotificationCenter.h"
#include "platform/Settings.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "ui/ColorManager.h"
#include "ui/FontName.h"

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSlider>

#include <algorithm>

namespace {

using Window = EditorFixture;

// Compares each side on its own to within 0.001, so a failure names the coordinate that is off,
// and a sum or division carried out in a slightly different order still passes.
void expectRect(const QRectF &actual, const QRectF &expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-3);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-3);
  EXPECT_NEAR(actual.width(), expected.width(), 1e-3);
  EXPECT_NEAR(actual.height(), expected.height(), 1e-3);
}

TEST_F(Window, ACaptureOpensSizedToItWithOneCropEntryAndTheArrowAfterATenthOfASecond) {
  QElapsedTimer opened;
  // The timer starts before the editor is opened, so the time it shows is never less than the time
  // since the set-up. A reading under 90 ms therefore proves that the 100 ms delay has not yet run
  // out.
  opened.start();
  open(EditorMode::Image);
  // Rule a sets the frame on the next turn of the event loop.
  QCoreApplication::processEvents();
  expectRect(editor->lastWindowFrame(), QRectF(90.5, 127.5, 1229, 742));
  // The canvas is centred across the 1229 points of layout width: (1229 - 800) / 2 = 214.5.
  expectRect(editor->lastImageLayout().canvasFrame, QRectF(214.5, 5, 800, 600));
  // In Qt's coordinates: 900 - 127.5 - 742 = 30.5 from the top, less the title bar.
  EXPECT_EQ(editor->window()->geometry(), QRectF(90.5, 52.5, 1229, 720).toAlignedRect());
  EXPECT_EQ(canvas(), editor->graphicViewImage());
  // The history opens with one entry covering the whole image, which gives a later undo of a crop
  // something to return to. This is an ASSERT because entry 0 is read below.
  ASSERT_EQ(canvas()->arrCroppedImages().size(), 1);
  EXPECT_EQ(canvas()->cropIndex(), 0);
  EXPECT_EQ(canvas()->arrCroppedImages()[0].cropRect(), QRectF(0, 0, 800, 600));
  // A fresh capture counts as unsaved, which is why closing it straight away asks a question.
  EXPECT_FALSE(editor->isSaved());

  // The arrow is chosen a tenth of a second after the set-up, not before.
  if (opened.elapsed() < 90) {
    // Checked only when the clock proves the delay is still running. On a slow machine the arrow
    // may already be chosen, and the check would fail for no fault of the editor.
    EXPECT_TRUE(editor->defaultToolPending());
    EXPECT_EQ(SKTToolPaletteController::sharedToolPaletteController().getSelectedIndex(),
              SKTToolRow::Selection);
  }
  // The wait is longer than the 100 ms delay and runs the event loop, without which the timer
  // could not fire.
  QTest::qWait(150);
  EXPECT_EQ(SKTToolPaletteController::sharedToolPaletteController().getSelectedIndex(),
            SKTToolRow::Arrow);
  EXPECT_EQ(editor->lastSelectedGraphicString(), "DrawArrow:");
  EXPECT_EQ(EditorToolbar::lookOf(editor->views().toolButton(SKTToolRow::Arrow)), "selected");
}

TEST_F(Window, SettingsEveryEditorStartsFrom) {
  // With no stored value the editor has to fall back on its default of 10. A value left by an
  // earlier test would hide that.
  platform::UserDefaults::standard().remove("PixelateValue");
  AppDelegate *app = AppDelegate::getAppDelegate();
  app->strokeWidth = 11;
  open(EditorMode::Image);
  // The 11 set before opening is gone: the stroke width belongs to the application object, and
  // opening an editor resets it rather than carrying over the last one used.
  EXPECT_FLOAT_EQ(app->strokeWidth, 5);
  EXPECT_FLOAT_EQ(app->magnifyRatio, 2);
  EXPECT_FLOAT_EQ(app->eraserSize, 3);
  EXPECT_FLOAT_EQ(app->pixelateSize, 10);
  // The default is also written to the store, not just used for this editor.
  EXPECT_DOUBLE_EQ(platform::UserDefaults::standard().doubleForKey("PixelateValue"), 10);
  dismiss();
  // Unlike the stroke width, the pixelate size is kept between editors, so the stored 37 must win
  // over the default of 10 at the next opening.
  platform::UserDefaults::standard().setValue("PixelateValue", 37.0);
  open(EditorMode::Image);
  EXPECT_FLOAT_EQ(app->pixelateSize, 37);
  dismiss();

  // The warm-up at idle stores what a profile lacks ahead of the first
  // editor, and never replaces what the user chose.
  CanvasWindowController::warmUp();
  EXPECT_DOUBLE_EQ(platform::UserDefaults::standard().doubleForKey("PixelateValue"), 37);
  // Removing the key turns the profile back into one that lacks the value, so the second warm-up
  // has to store the 10 that the first one left alone.
  platform::UserDefaults::standard().remove("PixelateValue");
  CanvasWindowController::warmUp();
  EXPECT_DOUBLE_EQ(platform::UserDefaults::standard().doubleForKey("PixelateValue"), 10);
}

TEST_F(Window, ZoomButtonsAndSlider) {
  open(EditorMode::Image);
  EditorZoom *zoom = editor->zoom();
  EXPECT_EQ(zoom->label(), "100%");
  // Ten steps of a tenth lead from 1.0 to 2.0. The comparison that follows is exact, so the factor
  // has to be held at the limit itself: adding 0.1 ten times in binary ends a hair above 2.0.
  for (int i = 0; i < 10; ++i)
    zoom->btnIncrementZoomAction();
  EXPECT_EQ(zoom->zoomFactor(), 2.0);
  zoom->btnIncrementZoomAction();
  // At the upper limit a further press changes nothing, and the label, the scroll view and the
  // zoom object still agree on the factor.
  EXPECT_EQ(zoom->zoomFactor(), 2.0);
  EXPECT_EQ(editor->views().lblZoomFactor->text(), "200%");
  EXPECT_EQ(editor->zoomingScrollView()->factor(), 2.0);

  // Back to 1.0, so that the eight steps down are counted from 100 % and not from the upper limit.
  zoom->zoomCanvasScrollViewToDefault();
  for (int i = 0; i < 8; ++i)
    zoom->btnDecrementZoomAction();
  EXPECT_EQ(editor->views().lblZoomFactor->text(), "20%");
  // Eight subtractions of 0.1 from 1.0 leave about 0.20000000000000015. The label rounds this to
  // 20 %, yet the factor is still above the lower limit, so one more press is accepted and lands
  // on exactly 0.2.
  EXPECT_GT(zoom->zoomFactor(), 0.2);
  zoom->btnDecrementZoomAction();
  EXPECT_EQ(zoom->zoomFactor(), 0.2);
  zoom->btnDecrementZoomAction();
  // From exactly 0.2 a press down is without effect.
  EXPECT_EQ(zoom->zoomFactor(), 0.2);

  editor->views().sliderZoom->setValue(57);
  // The slider holds whole percents and the division is done in float before widening. 57.0f /
  // 100.0f as a double is not the same number as the double 0.57, so an exact comparison has to go
  // through float as well.
  EXPECT_EQ(zoom->zoomFactor(), double(57.0f / 100.0f));
  EXPECT_EQ(editor->views().lblZoomFactor->text(), "57%");
  EXPECT_DOUBLE_EQ(canvas()->zoomFactor(), double(0.57f));
}

TEST_F(Window, SelectAllAndDeselectAllFollowTheCanvas) {
  open(EditorMode::Image);
  EditorMenuBar *menus = AppDelegate::getAppDelegate()->editorMenuBar();
  // The four cases cover the rule: Select All is on while at least one graphic is unselected,
  // Deselect All while at least one is selected. With 3 graphics and 2 selected both are on; with
  // none at all both are off.
  struct Case {
    int graphics, selected;
    bool selectAll, deselectAll;
  } cases[] = {{0, 0, false, false}, {3, 0, true, false}, {3, 2, true, true}, {3, 3, false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.graphics << " graphics, " << c.selected << " selected");
    // The selection is made of indexes into the graphics list, so it is emptied before the list
    // shrinks; otherwise it would point at graphics that are gone.
    canvas()->changeSelectionIndexes({});
    // Each removal moves the rest down by one, so taking index 0 until the list is empty reaches
    // every graphic left by the previous case.
    while (!editor->document()->graphics().isEmpty())
      editor->document()->removeGraphicAtIndex(0);
    for (int i = 0; i < c.graphics; ++i)
      editor->document()->insertGraphic_atIndex(SKTGraphic::create("SKTRectangle"), 0);
    QList<int> selection;
    for (int i = 0; i < c.selected; ++i)
      selection << i;
    canvas()->changeSelectionIndexes(selection);
    // The menu items are read after this call, which brings their state in line with the selection
    // just set.
    editor->toolSelected();
    // The Edit menu's items are addressed by position: 0 is Select All, 1 is Deselect All, and 2
    // is Undo, which the undo test reads.
    EXPECT_EQ(menus->editItemEnabled(0), c.selectAll);
    EXPECT_EQ(menus->editItemEnabled(1), c.deselectAll);
  }
  // Adding the first graphic leaves Select All as it was; the second turns it on.
  canvas()->changeSelectionIndexes({});
  while (!editor->document()->graphics().isEmpty())
    editor->document()->removeGraphicAtIndex(0);
  // Switched off by hand to give a known start. The first insertion must leave it off, so a true
  // after the second can come only from that second insertion.
  AppDelegate::getAppDelegate()->enableSelectAllButton(false);
  editor->document()->insertGraphic_atIndex(SKTGraphic::create("SKTCircle"), 0);
  EXPECT_FALSE(menus->editItemEnabled(0));
  editor->document()->insertGraphic_atIndex(SKTGraphic::create("SKTCircle"), 0);
  EXPECT_TRUE(menus->editItemEnabled(0));
}

TEST_F(Window, OnlyTheEditorsOwnUndoStepsMarkItUnsavedAndDriveUndoRedo) {
  open(EditorMode::Image);
  // A new capture starts unsaved, so the flag is set first; otherwise a change to unsaved could
  // not be seen.
  editor->setIsSaved(true);
  // A text field in another window.
  platform::UndoManager other;
  // This step goes to a manager that is not the document's. It must neither mark the capture
  // unsaved nor light the editor's Undo button, even though both managers may announce their steps
  // in the same way.
  other.registerUndo([] {});
  other.setActionName("Typing");
  EXPECT_TRUE(editor->isSaved());
  EXPECT_FALSE(editor->views().iUndo->isEnabled());

  editor->performToolAction("DrawRectangle:");
  // The drag draws one rectangle, which registers a step with the document's own manager. The same
  // kind of event that was ignored above now has to change the flag, the toolbar button and the
  // menu item.
  drag({100, 100}, {300, 250});
  ASSERT_EQ(editor->document()->graphics().size(), 1);
  EXPECT_FALSE(editor->isSaved());
  EXPECT_TRUE(editor->views().iUndo->isEnabled());
  EXPECT_TRUE(AppDelegate::getAppDelegate()->editorMenuBar()->editItemEnabled(2));
  editor->undo();
  // Undoing moves the step to the redo side, and the toolbar has to follow without being asked to
  // refresh.
  EXPECT_TRUE(editor->views().iRedo->isEnabled());
}

TEST_F(Window, TheCloseQuestionsThreeAnswers) {
  struct Case {
    int answer;
    bool dismissed;
    QStringList output;
  } cases[] = {
      {1, false, {"QuickShareWithZelcor"}}, // "Save": the upload decides
      {0, false, {}},                       // "Cancel"
      {-1, true, {}},                       // "Don't save"
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    // The recorder and the question counter belong to the fixture and live through all three
    // cases, so they are emptied before each one.
    output.calls.clear();
    asked = 0;
    open(EditorMode::Image);
    // The reply is put in place before the close is requested, since the question is answered from
    // this list while closeThisWindow runs.
    answers = {c.answer};
    editor->closeThisWindow();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(output.calls, c.output);
    // The application object holds the open editor, so a null there is the sign that it was
    // dismissed. "Save" does not dismiss by itself: the output call is recorded and the window
    // stays open.
    EXPECT_EQ(AppDelegate::getAppDelegate()->GetCanvas() == nullptr, c.dismissed);
    // After "Save" or "Cancel" the editor is still open. Its close button must be usable for
    // another try, and it has to be dismissed here so that the next case starts with no editor.
    if (!c.dismissed) {
      EXPECT_TRUE(editor->closeButtonEnabled()) << "the close button works again";
      dismiss();
    }
  }
  // A saved capture closes without a question.
  asked = 0;
  open(EditorMode::Image);
  // Setting the flag by hand stands in for a finished save, so the close goes through with the
  // question counter still at 0.
  editor->setIsSaved(true);
  editor->closeThisWindow();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(AppDelegate::getAppDelegate()->GetCanvas(), nullptr);
}

TEST_F(Window, AfterTeardownNoNotificationOrDelayedToolReachesTheEditor) {
  open(EditorMode::Image);
  auto &center = platform::NotificationCenter::defaultCenter();
  // Posted once while the editor is alive to show that it does listen. Without this, the silence
  // after the dismissal would prove nothing.
  center.post({"ZC_LOGIN_RESPONSE", nullptr, {{"success", true}}});
  EXPECT_EQ(output.calls, QStringList{"notification:ZC_LOGIN_RESPONSE"});
  // Read before the dismissal, because only then can it tell whether the delayed tool was still
  // waiting when the editor went away.
  const bool pending = editor->defaultToolPending();
  dismiss(); // within the 0.1 s
  // Drops whatever the live editor or its dismissal recorded, so that anything found later came
  // from a notification posted after teardown.
  output.calls.clear();
  for (const char *name : {"ZC_LOGIN_RESPONSE", "LOGIN_RESPONSE", "got_session_expired",
                           "FILE_TAGS_UPDATED", "VIEW_SELECTED", "SKTSelectedToolDidChange"})
    center.post({name, nullptr, {{"success", true}}});
  // Long enough for the 0.1 s timer to have fired had the dismissal failed to stop it.
  QTest::qWait(150);
  EXPECT_TRUE(output.calls.isEmpty());
  if (pending) // (a loaded machine may have let it run before the dismissal)
    EXPECT_EQ(SKTToolPaletteController::sharedToolPaletteController().getSelectedIndex(),
              SKTToolRow::Selection)
        << "the delayed default tool did not run on the dismissed editor";
  EXPECT_TRUE(AppDelegate::getAppDelegate()->GetSelectedImage().isNull());
  // Carries out deletions queued with deleteLater now, so that the guarded pointer can be checked
  // for null instead of waiting for a later turn of the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(editor.isNull()) << "released";
  // Posted again now that the object is gone. There is nothing to compare: a registration left
  // behind would call into freed memory here.
  center.post({"ZC_LOGIN_RESPONSE", nullptr, {{"success", true}}});
}

// Every tool as the toolbar shows it and as its action leaves the palette:
// the button found by its name is the tool's, carries the tool's row as its
// tag, its tooltip and plain glyph; the action selects the row of the
// graphic class the canvas then creates and remembers the name that brings
// the tool back.
TEST_F(Window, EveryToolRowAgreesWithItsButtonTooltipGlyphAndClass) {
  open(EditorMode::Image);
  // Lets the delayed arrow be chosen first. If it came during the loop it would replace the tool
  // being checked.
  QTest::qWait(150);
  const struct {
    SKTToolRow row;
    const char *button; // null: shows on the text button
    const char *tooltip;
    // A function and not a string, so the glyph is fetched while the test runs. It is null in the
    // row that has no button of its own, and is called only when a button name is given.
    QString (*glyph)();
    // The angle handed to the glyph drawing: the arrow and the line use 45, the other rows 0.
    double turn;
    const char *graphicClass;
    const char *action;
    // This can differ from the action: "DrawMagnifier:" is remembered as "DrawMagnifierNextTime:".
    // Both names must select the same row, which the end of the loop checks.
    const char *remembered;
  } tools[] = {
      {SKTToolRow::Selection, "iSelection", "Pointer", &FontName::imageToolbarSelected, 0, "",
       "Selection:", "Selection:"},
      {SKTToolRow::Rectangle, "iRectangle", "Draw rectangle.", &FontName::imageRectangle, 0,
       "SKTRectangle", "DrawRectangle:", "DrawRectangle:"},
      {SKTToolRow::Arrow, "iArrow", "Draw arrow.", &FontName::imageArrow, 45, "SKTArrow",
       "DrawArrow:", "DrawArrow:"},
      {SKTToolRow::Line, "iLine", "Draw line.", &FontName::imageLine, 45, "SKTLine",
       "DrawLine:", "DrawLine:"},
      {SKTToolRow::Text, "iTextView", "Draw textview.", &FontName::imageText, 0, "SKTText",
       "DrawTextview:", "DrawTextview:"},
      {SKTToolRow::Circle, "iCircle", "Draw circle", &FontName::imageCircle, 0, "SKTCircle",
       "DrawCircle:", "DrawCircle:"},
      {SKTToolRow::Magnifier, "btnMagnifier", "Magnify", &FontName::imageSearch, 0, "SKTMagnifier",
       "DrawMagnifier:", "DrawMagnifierNextTime:"},
      {SKTToolRow::Eraser, "btnEraser", "Eraser", &FontName::imageEraser, 0, "SKTEraser",
       "DrawEraser:", "DrawEraserNextTime:"},
      {SKTToolRow::Step, "btnSteps", "Steps", &FontName::imageStep, 0, "SKTStep",
       "DrawSteps:", "DrawSteps:"},
      {SKTToolRow::Highlighter, "btnHightLighter", "Highlighter", &FontName::imageHighLighter, 0,
       "SKTHightlighter", "DrawHighLighter:", "DrawHighLighter:"},
      {SKTToolRow::Watermark, "btnWatermark", "Watermark", &FontName::imageWatermark, 0,
       "SKTWatermark", "DrawWaterMark:", "DrawWaterMark:"},
      {SKTToolRow::Pixelate, "btnPixelate", "Pixelate", &FontName::imagePixelate, 0, "SKTPixelate",
       "DrawPixelate:", "drawPixelateNextTime:"},
      {SKTToolRow::ArrowCaption, "iArrowCaption", "Draw caption.", &FontName::imageArrowCaption, 0,
       "SKTArrowCaption", "DrawArrowCaption:", "DrawArrowCaption:"},
      {SKTToolRow::CaptionText, nullptr, "", nullptr, 0, "SKTCaptionText",
       "DrawCaptionTextview:", "DrawCaptionTextview:"},
      {SKTToolRow::Pen, "iHandLine", "Draw Free Hand line.", &FontName::imageHandLine, 0,
       "SKTHandLine", "DrawHandLine:", "DrawHandLineNextTime:"},
      // Last: it leaves the editor in crop mode.
      {SKTToolRow::Crop, "cropButton", "Crop Image", &FontName::imageCrop, 0, "SKTCropView",
       "DrawCrop:", "DrawCrop:"},
  };
  // Ties the table to the number of rows, so a tool added to the palette without a line here fails
  // at once.
  ASSERT_EQ(std::size(tools), size_t(kToolRowCount));
  const EditorViews &v = editor->views();
  // QIcon has no comparison by content, so both icons are rendered at the same 20 by 20 size and
  // compared as images.
  auto imageOf = [](const QIcon &icon) { return icon.pixmap(20, 20).toImage(); };
  auto &palette = SKTToolPaletteController::sharedToolPaletteController();
  // The caption text tool has no button of its own and lights up the text button, so its row is
  // checked against this one.
  QToolButton *textButton = editor->window()->findChild<QToolButton *>("iTextView");
  for (const auto &t : tools) {
    SCOPED_TRACE(t.action);
    QToolButton *button =
        t.button ? editor->window()->findChild<QToolButton *>(t.button) : textButton;
    ASSERT_NE(button, nullptr);
    // Two independent ways to the button have to agree: the lookup by row in the views and the
    // search by object name in the window.
    EXPECT_EQ(v.toolButton(t.row), button);
    if (t.button) {
      EXPECT_EQ(button->property("tag").toInt(), int(t.row));
      EXPECT_EQ(button->toolTip(), QString::fromLatin1(t.tooltip));
      if (palette.getSelectedIndex() != t.row) // the selected one keeps its own image
        EXPECT_TRUE(
            imageOf(button->icon()) ==
            imageOf(EditorToolbar::glyph(t.glyph(), ColorManager::colorCanvasIcon(), t.turn)))
            << "not the glyph " << t.glyph().toStdString();
    }
    // The result tells whether the name is a known action. If it is not, the palette checks that
    // follow would only describe the previous tool.
    ASSERT_TRUE(editor->performToolAction(t.action));
    EXPECT_EQ(palette.getSelectedIndex(), t.row);
    EXPECT_EQ(palette.currentGraphicClass().toStdString(), t.graphicClass);
    EXPECT_EQ(editor->lastSelectedGraphicString().toStdString(), t.remembered);
    // Counting over all buttons catches a previous tool that kept its selected look; checking the
    // new button alone would miss that.
    int selectedLooks = 0;
    for (QToolButton *b : v.toolButtons())
      selectedLooks += EditorToolbar::lookOf(b) == "selected";
    EXPECT_EQ(selectedLooks, 1);
    EXPECT_EQ(EditorToolbar::lookOf(button), "selected");
    // The remembered name brings the same tool back.
    palette.SetSelectedTab(SKTToolRow::Selection);
    // The palette was just moved to the pointer, so finding the row selected again proves that the
    // remembered name did it and not the action performed before.
    ASSERT_TRUE(editor->performToolAction(t.remembered));
    EXPECT_EQ(palette.getSelectedIndex(), t.row);
  }
  // The toolbar from the left.
  QList<QToolButton *> shown = v.toolButtons();
  // Sixteen rows but fifteen buttons, because text and caption text share one.
  ASSERT_EQ(shown.size(), 15);
  // The order of the list need not be the order on screen, so the buttons are sorted by their x
  // position before their names are compared.
  std::sort(shown.begin(), shown.end(),
            [](QToolButton *a, QToolButton *b) { return a->x() < b->x(); });
  QStringList order;
  for (QToolButton *b : shown)
    order << b->objectName();
  EXPECT_EQ(order.join(' ').toStdString(),
            "iSelection iArrow iArrowCaption iLine iHandLine iRectangle iCircle iTextView "
            "btnSteps btnHightLighter cropButton btnMagnifier btnPixelate btnEraser btnWatermark");
  // The crop row came last and left the editor in crop mode, so it is cancelled before the fixture
  // takes the editor down.
  editor->cancelCropDidClicked();
}

TEST_F(Window, EveryDrawingToolDrawsItsGraphicFromTheToolbar) {
  open(EditorMode::Image);
  QTest::qWait(150);
  const struct {
    const char *button;
    const char *graphicClass;
  } tools[] = {
      {"iRectangle", "SKTRectangle"},
      {"iArrow", "SKTArrow"},
      {"iLine", "SKTLine"},
      {"iCircle", "SKTCircle"},
      {"btnHightLighter", "SKTHightlighter"},
      {"iHandLine", "SKTHandLine"},
      {"btnMagnifier", "SKTMagnifier"},
      {"btnPixelate", "SKTPixelate"},
      {"iTextView", "SKTText"},
      {"btnSteps", "SKTStep"},
      {"btnEraser", "SKTEraser"},
  };
  // Cells lie in two columns 400 apart and in rows 95 apart. The fourth tool, cell 3, starts at
  // (440, 100); the last, cell 10, starts at (40, 480) and its drag ends at (160, 520), still
  // inside the 800 by 600 capture.
  int cell = 0;
  for (const auto &t : tools) {
    SCOPED_TRACE(t.button);
    auto *button = editor->window()->findChild<QToolButton *>(t.button);
    ASSERT_NE(button, nullptr);
    // A real click on the button, so the path from the button's signal to the palette is tested
    // too, not just the action by name.
    button->click();
    EXPECT_EQ(EditorToolbar::lookOf(button), "selected");
    // Used only in the failure message, to tell a drag that drew nothing from one that drew a
    // graphic of another class.
    const int before = int(editor->document()->graphics().size());
    // Each in a cell of its own, clear of the others (a step is 50 points).
    const QPointF at(40 + (cell % 2) * 400, 5 + (cell / 2) * 95);
    ++cell;
    drag(at, at + QPointF(120, 40));
    // Each class occurs once in the table, so exactly one graphic of it must exist after its drag,
    // however many others are on the canvas by then.
    ASSERT_EQ(editor->document()->graphicsWithClass(t.graphicClass).size(), 1)
        << "graphics: " << editor->document()->graphics().size() << " before " << before;
    if (QWidget *edit = canvas()->editingView()) // a text box gets some text
      QTest::keyClicks(edit, "note");
    // Ends any editing before the next tool is clicked, so the next drag starts on the canvas and
    // not inside an open text box.
    canvas()->stopEditing();
    int selectedLooks = 0;
    for (QToolButton *b : editor->views().toolButtons())
      selectedLooks += EditorToolbar::lookOf(b) == "selected";
    EXPECT_EQ(selectedLooks, 1);
  }
}

TEST_F(Window, AnArrowWithCaptionEndsWithACaptionAndThePointer) {
  open(EditorMode::Image);
  QTest::qWait(150);
  editor->views().toolButton(SKTToolRow::ArrowCaption)->click();
  drag({100, 100}, {300, 200});
  // Gives work queued by the end of the drag a turn of the event loop before the caption and the
  // tool are looked at.
  QTest::qWait(10);
  EXPECT_EQ(editor->document()->graphicsWithClass("SKTArrowCaption").size(), 1);
  ASSERT_EQ(editor->document()->graphicsWithClass("SKTCaptionText").size(), 1);
  const SKTGraphicPtr caption = editor->document()->graphicsWithClass("SKTCaptionText")[0];
  // The caption sits where the drag began, at (100, 100), not at the arrow's far end.
  EXPECT_EQ(caption->bounds().topLeft(), QPointF(100, 100));
  EXPECT_EQ(canvas()->editingView(), nullptr);
  EXPECT_EQ(SKTToolPaletteController::sharedToolPaletteController().getSelectedIndex(),
            SKTToolRow::Selection);
  // One drawing, one step: Undo takes the arrow and its caption back
  // together, and leaves nothing of them; Redo brings both.
  QTest::qWait(10);
  // A single undo is called on purpose: if the arrow and the caption were registered as two steps,
  // one of them would still be in the document.
  canvas()->undo();
  EXPECT_TRUE(editor->document()->graphics().isEmpty())
      << editor->document()->graphics().size() << " left";
  canvas()->redo();
  EXPECT_EQ(editor->document()->graphicsWithClass("SKTArrowCaption").size(), 1);
  EXPECT_EQ(editor->document()->graphicsWithClass("SKTCaptionText").size(), 1);
  // The total of two rules out a redo that brings both back and leaves an extra copy of either.
  EXPECT_EQ(editor->document()->graphics().size(), 2);
}

TEST_F(Window, HoveringAGraphicSwitchesToThePointerAndLeavingRestoresTheTool) {
  open(EditorMode::Image);
  QTest::qWait(150);
  auto &palette = SKTToolPaletteController::sharedToolPaletteController();
  // Never inserted in the document: the hover handlers are called directly with it, so no pointer
  // movement is needed.
  const SKTGraphicPtr rect = SKTGraphic::create("SKTRectangle");
  editor->views().toolButton(SKTToolRow::Magnifier)->click();
  ASSERT_TRUE(editor->popovers()->popOverMagnify()->isShown());
  editor->mouseEnteredGraphic(rect);
  EXPECT_EQ(palette.getSelectedIndex(), SKTToolRow::Selection);
  EXPECT_FALSE(editor->popovers()->popOverMagnify()->isShown());
  // While the pointer is over a graphic the palette says Selection but the toolbar still shows the
  // magnifier. The switch is temporary, and the button shows the tool that will come back.
  EXPECT_EQ(EditorToolbar::lookOf(editor->views().toolButton(SKTToolRow::Magnifier)), "selected");
  editor->mouseExitedGraphic(nullptr);
  EXPECT_EQ(palette.getSelectedIndex(), SKTToolRow::Magnifier);
  // Restoring the tool does not go through the button's click, which would have opened the popover
  // again.
  EXPECT_FALSE(editor->popovers()->popOverMagnify()->isShown()) << "not reopened";
  // Pen strokes do not switch.
  editor->views().toolButton(SKTToolRow::Pen)->click();
  // With the pen, a new stroke often starts on top of an older one. Switching to the pointer there
  // would interrupt the drawing.
  editor->mouseEnteredGraphic(SKTGraphic::create("SKTHandLine"));
  EXPECT_EQ(palette.getSelectedIndex(), SKTToolRow::Pen);
}

TEST_F(Window, EffectPopoversOpenAndCloseAsTheirButtonsSay) {
  open(EditorMode::Image);
  QTest::qWait(150);
  EffectPopovers *p = editor->popovers();
  const EditorViews &v = editor->views();
  v.toolButton(SKTToolRow::Magnifier)->click();
  EXPECT_TRUE(p->popOverMagnify()->isShown());
  // Clicking the tool that is already selected works as a toggle for its popover.
  v.toolButton(SKTToolRow::Magnifier)->click(); // a second click closes every popover
  EXPECT_FALSE(p->popOverMagnify()->isShown());
  v.toolButton(SKTToolRow::Eraser)->click();
  EXPECT_TRUE(p->popOverEraser()->isShown());
  v.toolButton(SKTToolRow::Magnifier)->click(); // changing the tool closes the eraser's
  EXPECT_FALSE(p->popOverEraser()->isShown());
  EXPECT_TRUE(p->popOverMagnify()->isShown());
  v.toolButton(SKTToolRow::Selection)->click();
  EXPECT_FALSE(p->popOverMagnify()->isShown());

  // With nothing selected the thickness starts at 5 and the pixelate size
  // at the stored one.
  AppDelegate::getAppDelegate()->strokeWidth = 12;
  // The application's stroke width was just set to 12, so finding 5 on the slider shows that the
  // start value is not taken from there when nothing is selected.
  v.thicknessButton->click();
  ASSERT_NE(p->thicknessPopover(), nullptr);
  auto *thickness =
      qobject_cast<ThicknessPopoverController *>(p->thicknessPopover()->contentViewController());
  ASSERT_NE(thickness, nullptr);
  EXPECT_DOUBLE_EQ(thickness->sliderValue(), 5);
  thickness->setSliderValue(9);
  // Moving the slider reaches the application object at once, even with no graphic selected.
  EXPECT_FLOAT_EQ(AppDelegate::getAppDelegate()->strokeWidth, 9);
  v.toolButton(SKTToolRow::Pixelate)->click();
  EXPECT_DOUBLE_EQ(p->pixelateSliderView()->sliderValue(),
                   double(AppDelegate::getAppDelegate()->pixelateSize));
  p->pixelateSliderView()->setSliderValue(23);
  // The pixelate size is stored as the slider moves, so no later step, such as closing the
  // popover, is needed to keep it.
  EXPECT_DOUBLE_EQ(platform::UserDefaults::standard().doubleForKey("PixelateValue"), 23);
}

TEST_F(Window, ScrollFeedbackNeedsTheMagnifierPopoverOnce) {
  open(EditorMode::Image);
  QTest::qWait(150);
  AppDelegate *app = AppDelegate::getAppDelegate();
  // Before the magnifier's popover has been opened once, a scroll value is ignored and the ratio
  // stays at the starting 2.
  editor->magnifyValue(3.3);
  EXPECT_FLOAT_EQ(app->magnifyRatio, 2) << "dropped before the popover was ever opened";
  editor->views().toolButton(SKTToolRow::Magnifier)->click();
  editor->views().toolButton(SKTToolRow::Selection)->click(); // closed again
  // The popover is closed again here, yet the value now counts: what matters is that it was opened
  // once, not that it is on screen. The label shows the ratio as a percentage, 3.3 as 330%.
  editor->magnifyValue(3.3);
  EXPECT_FLOAT_EQ(app->magnifyRatio, 3.3f);
  EXPECT_EQ(editor->popovers()->magnifySliderView()->label()->text(), "330%");
}

TEST_F(Window, SlidersColoursAndFontActOnlyOnTheCurrentSelection) {
  open(EditorMode::Image);
  QTest::qWait(150);
  editor->performToolAction("DrawRectangle:");
  drag({50, 50}, {200, 150});
  ASSERT_EQ(editor->document()->graphics().size(), 1);
  const SKTGraphicPtr rect = editor->document()->graphics()[0];
  // A graphic just drawn is both selected and the editor's current tool target. The slider and
  // colour steps rely on this without selecting anything themselves.
  ASSERT_EQ(editor->selectedTool(), rect);
  editor->popovers()->sliderValueChange(17);
  EXPECT_DOUBLE_EQ(rect->strokeWidth(), 17);
  // Chooses what the next changeColor applies to. The colour dialog is shared, so without this
  // call the blue could go to whichever target was set last.
  editor->colors()->strokeColorChange();
  editor->colors()->changeColor(Qt::blue);
  EXPECT_EQ(rect->strokeColor(), QColor(Qt::blue));

  canvas()->deselectAll();
  EXPECT_EQ(editor->selectedTool(), nullptr);
  // The same calls as before, now with no selection. The old target must have been forgotten, or
  // the rectangle would turn 3 wide and green.
  editor->popovers()->sliderValueChange(3);
  editor->colors()->changeColor(Qt::green);
  EXPECT_DOUBLE_EQ(rect->strokeWidth(), 17) << "a deselected graphic gets no slider change";
  EXPECT_EQ(rect->strokeColor(), QColor(Qt::blue)) << "nor a colour";
  // The colour still becomes the swatch, the canvas default and the stored default.
  EXPECT_EQ(editor->colors()->swatchColor(editor->views().stroke.swatch), QColor(Qt::green));
  EXPECT_EQ(canvas()->strokeColor, QColor(Qt::green));
  EXPECT_EQ(platform::UserDefaults::standard().colorForKey("StrokeColor"), QColor(Qt::green));

  // Moves the target from stroke to fill: the yellow goes to the canvas's fill colour and to the
  // stored "FillColor", while the green stays as the stroke default.
  editor->colors()->chnageColor();
  editor->colors()->changeColor(Qt::yellow);
  EXPECT_EQ(canvas()->fillColor, QColor(Qt::yellow));
  EXPECT_EQ(platform::UserDefaults::standard().colorForKey("FillColor"), QColor(Qt::yellow));

  canvas()->selectAll();
  // Makes the rectangle the current target again, so that its deletion is what has to clear it.
  editor->toolDidSelect(rect);
  canvas()->deleteGraphic(rect);
  editor->colors()->changeColor(Qt::red);
  // The local shared pointer keeps the rectangle alive after its removal from the document, so its
  // colour can still be read.
  EXPECT_NE(rect->fillColor(), QColor(Qt::red)) << "a deleted graphic gets nothing";
  EditorColors::closePanels();
}

TEST_F(Window, TheNextEditorStartsWithTheStoredColours) {
  open(EditorMode::Image);
  editor->colors()->strokeColorChange();
  editor->colors()->changeColor(QColor(10, 20, 30));
  editor->colors()->changeFontColor();
  editor->colors()->fontColorUpdate(QColor(40, 50, 60));
  // The editor is dismissed and a new one opened, so the colours must come back through the stored
  // defaults and not from the old canvas. The two colours differ in every component, so a mix-up
  // of stroke and font would show.
  dismiss();
  open(EditorMode::Image);
  EXPECT_EQ(canvas()->strokeColor, QColor(10, 20, 30));
  EXPECT_EQ(canvas()->fontColor, QColor(40, 50, 60));
  EXPECT_EQ(editor->colors()->swatchColor(editor->views().fontColor.swatch), QColor(40, 50, 60));
  EXPECT_TRUE(settings::maintainAspectRatio.get());
  settings::maintainAspectRatio.set(false);
  EXPECT_FALSE(settings::maintainAspectRatio.get());
  EditorColors::closePanels();
}

TEST_F(Window, CropThroughApplyAndUndoResizesTheWindowBack) {
  open(EditorMode::Image, gradientImage(1600, 1000));
  QTest::qWait(150);
  const QRectF before = editor->lastWindowFrame();
  // Zooming out first means crop mode is entered with the canvas away from 100 %.
  editor->zoom()->btnDecrementZoomAction();
  editor->views().toolButton(SKTToolRow::Crop)->click();
  EXPECT_TRUE(editor->popovers()->inCropMode());
  EXPECT_FALSE(editor->views().btnApplyCrop->isHidden());
  EXPECT_TRUE(editor->views().saveOnline.view->isHidden());
  // Back to 100 % before the drag. From (100, 100) to (900, 700) it then encloses 800 by 600, the
  // size expected of the cropped image.
  editor->zoom()->zoomCanvasScrollViewToDefault();
  drag({100, 100}, {900, 700});
  canvas()->repaint(); // the drawing pass takes the crop rectangle from the frame
  editor->applyCropDidClicked();
  // The application's selected image and the canvas's image are held separately, and the crop has
  // to replace both.
  EXPECT_EQ(AppDelegate::getAppDelegate()->GetSelectedImage().size(), QSize(800, 600));
  EXPECT_EQ(canvas()->image().size(), QSize(800, 600));
  // For an 800 by 600 image rule a applies, which sets the frame on the next turn of the event
  // loop; until then the old frame would still be read.
  QCoreApplication::processEvents();
  // The same frame as for a capture that was 800 by 600 from the start: the window is laid out
  // afresh from the new size.
  expectRect(editor->lastWindowFrame(), QRectF(90.5, 127.5, 1229, 742));
  EXPECT_FALSE(editor->popovers()->inCropMode());
  EXPECT_TRUE(editor->views().btnApplyCrop->isHidden());
  EXPECT_FALSE(editor->views().saveOnline.view->isHidden());
  // Leaving crop mode selects the line tool, whether the crop is applied, as here, or cancelled.
  EXPECT_EQ(SKTToolPaletteController::sharedToolPaletteController().getSelectedIndex(),
            SKTToolRow::Line);
  EXPECT_EQ(editor->zoom()->zoomFactor(), 1.0);

  // Moves the zoom to 110 %, so that the return to 1.0 checked after the undo is a real change.
  editor->zoom()->btnIncrementZoomAction();
  editor->undo();
  EXPECT_EQ(AppDelegate::getAppDelegate()->GetSelectedImage().size(), QSize(1600, 1000));
  QCoreApplication::processEvents();
  expectRect(editor->lastWindowFrame(), before);
  EXPECT_EQ(editor->zoom()->zoomFactor(), 1.0) << "every undo returns to 100 %";
}

TEST_F(Window, ACropWithNothingToCutStaysInCropModeAndCancelLeavesIt) {
  open(EditorMode::Image);
  QTest::qWait(150);
  editor->views().toolButton(SKTToolRow::Crop)->click();
  // No drag was made, so the crop rectangle has nothing to cut away. Applying it must neither
  // close crop mode nor touch the image.
  editor->applyCropDidClicked();
  EXPECT_TRUE(editor->popovers()->inCropMode());
  EXPECT_EQ(canvas()->image().size(), QSize(800, 600));
  editor->cancelCropDidClicked();
  EXPECT_FALSE(editor->popovers()->inCropMode());
  EXPECT_EQ(SKTToolPaletteController::sharedToolPaletteController().getSelectedIndex(),
            SKTToolRow::Line);
}

TEST_F(Window, AWatermarkIsPlacedAtTheVisibleCentreWhateverTheZoomAndScroll) {
  open(EditorMode::Image, gradientImage(3000, 2000));
  QTest::qWait(150);
  editor->zoom()->btnIncrementZoomAction(); // 110 %
  // The zoomed canvas has to be laid out before the scroll bars are moved, because setValue clamps
  // to the current range and an outdated one could cut the values short.
  QCoreApplication::processEvents();
  SKTZoomingScrollView *scroll = editor->zoomingScrollView();
  scroll->horizontalScrollBar()->setValue(900);
  scroll->verticalScrollBar()->setValue(400);
  // mapFrom gives the viewport's corner in the canvas widget's own coordinates, which are still
  // scaled by the zoom.
  const QPointF topLeft = canvas()->mapFrom(scroll->viewport(), QPoint(0, 0));
  // Half the viewport is added and the sum divided by the zoom to reach the graphics' coordinates.
  // With a corner at (900, 400), a viewport of 1200 by 800 and 110 %, the centre is (1500, 800) /
  // 1.1, about (1363.6, 727.3).
  const QPointF expected =
      (topLeft + QPointF(scroll->viewport()->width(), scroll->viewport()->height()) / 2) /
      canvas()->zoomFactor();
  editor->popovers()->watermarkImagePath("default_watermark");
  const SKTGraphicList marks = editor->document()->graphicsWithClass("SKTWatermark");
  ASSERT_EQ(marks.size(), 1);
  // The tolerance of half the mark's size plus one point asks that the visible centre lies within
  // the mark, not that the two centres coincide.
  EXPECT_NEAR(marks[0]->bounds().center().x(), expected.x(), marks[0]->bounds().width() / 2 + 1);
  EXPECT_NEAR(marks[0]->bounds().center().y(), expected.y(), marks[0]->bounds().height() / 2 + 1);
  // Choosing again changes that watermark; the pointer is chosen after.
  editor->popovers()->watermarkImagePath("other");
  EXPECT_EQ(editor->document()->graphicsWithClass("SKTWatermark").size(), 1);
  EXPECT_EQ(SKTToolPaletteController::sharedToolPaletteController().getSelectedIndex(),
            SKTToolRow::Selection);
}

TEST_F(Window, OnlyDeleteOrBackspaceRemovesTheOverlayShapeUnderThePointerAndUndoBringsItBack) {
  open(EditorMode::Image);
  // The overlay shape is a plain widget inside this host, so whether it is on the canvas can be
  // read from its parent.
  auto *host = new QWidget(editor->window());
  auto *shape = new QWidget(host);
  // The notification tells the editor which shape the pointer is on; it carries the widget as a
  // QObject pointer in the user data.
  platform::NotificationCenter::defaultCenter().post(
      {"VIEW_SELECTED", nullptr, {{"SELECTED_VIEW", QVariant::fromValue<QObject *>(shape)}}});
  ASSERT_EQ(editor->currentSelectedView(), shape);
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  // False means the key was not used. The shape must stay, even though it is the current one.
  EXPECT_FALSE(editor->keyDown(&letter));
  EXPECT_EQ(shape->parentWidget(), host);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  EXPECT_TRUE(editor->keyDown(&del));
  // Removal only takes the shape out of its parent and does not destroy it. The undo step needs
  // the same widget to put back in the same host.
  EXPECT_EQ(shape->parentWidget(), nullptr);
  editor->document()->undoManager()->undo();
  EXPECT_EQ(shape->parentWidget(), host);
}

TEST_F(Window, OutputButtonsDrawNothingOverTheirIconAndLabel) {
  open(EditorMode::Image);
  const EditorViews &v = editor->views();
  for (const OutputControl *c : {&v.saveOnline, &v.quickSaveOnline, &v.saveLocally, &v.more}) {
    // The picture at rest is taken for each control before it is pressed, so the comparison does
    // not depend on fonts or style.
    const QImage resting = c->view->grab().toImage();
    c->button->setDown(true); // a flat push button draws a sunken bevel while pressed
    EXPECT_EQ(c->view->grab().toImage(), resting) << c->button->objectName().toStdString();
    c->button->setDown(false);
  }
}

TEST_F(Window, ToolbarHoverLooks) {
  open(EditorMode::Image);
  QTest::qWait(150); // the arrow is selected
  EditorToolbar *t = editor->toolbar();
  const EditorViews &v = editor->views();
  t->mouseEntered(v.toolButton(SKTToolRow::Arrow));
  EXPECT_EQ(EditorToolbar::lookOf(v.toolButton(SKTToolRow::Arrow)), "selected")
      << "the selected tool keeps its look";
  // A tool that is not selected gets the hover look and loses it again on exit; the selected one
  // ignored the same call.
  t->mouseEntered(v.toolButton(SKTToolRow::Rectangle));
  EXPECT_EQ(EditorToolbar::lookOf(v.toolButton(SKTToolRow::Rectangle)), "hover");
  t->mouseExited(v.toolButton(SKTToolRow::Rectangle));
  EXPECT_EQ(EditorToolbar::lookOf(v.toolButton(SKTToolRow::Rectangle)), "plain");
  // Output controls show hovering through the colour of their label and not through a button look,
  // so the label's palette is read.
  t->mouseEntered(v.saveOnline.button);
  EXPECT_EQ(v.saveOnline.label->palette().color(QPalette::WindowText), QColor(19, 144, 15));
  t->mouseExited(v.saveOnline.button);
  EXPECT_EQ(v.saveOnline.label->palette().color(QPalette::WindowText), QColor(39, 39, 39));
  // In crop mode the tools get no hover look; the output controls still do.
  v.toolButton(SKTToolRow::Crop)->click();
  // The call that gave the rectangle its hover look above now has to leave it plain, since crop
  // mode is on.
  t->mouseEntered(v.toolButton(SKTToolRow::Rectangle));
  EXPECT_EQ(EditorToolbar::lookOf(v.toolButton(SKTToolRow::Rectangle)), "plain");
  // Icons are glyphs of the icon font.
  EXPECT_FALSE(v.toolButton(SKTToolRow::Rectangle)->icon().isNull());
}

TEST_F(Window, OutputControlsAndTheContextMenuGoThroughTheHooks) {
  open(EditorMode::Image);
  const EditorViews &v = editor->views();
  v.saveOnline.button->click();
  v.quickSaveOnline.button->click();
  v.saveLocally.button->click();
  // The recorder stands in for the real output, so each click leaves just a name here, in the
  // order of the clicks.
  EXPECT_EQ(output.calls, (QStringList{"ShareWithZelcor", "QuickShareWithZelcor", "saveLocally"}));
  // The Save menu's entries carry the keys of their File menu twins.
  editor->popUpSaveMenu();
  ASSERT_NE(editor->saveMenu(), nullptr);
  // Shortcuts are looked up by the entry's title, so the order of the menu does not matter to this
  // check.
  QHash<QString, QKeySequence> keys;
  for (QAction *a : editor->saveMenu()->actions())
    keys.insert(a->text(), a->shortcut());
  EXPECT_EQ(keys.value("Copy to clipboard"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  EXPECT_EQ(keys.value("Print"), QKeySequence(Qt::CTRL | Qt::Key_P));
  editor->saveMenu()->close();

  // The context menu: on a graphic every entry works but Paste (nothing to
  // paste); beside the graphics only Select All and Delete All.
  editor->document()->insertGraphic_atIndex(SKTGraphic::create("SKTRectangle"), 0);
  // Text on the clipboard is nothing the canvas can paste, which keeps Paste off. Without this the
  // result would depend on what the clipboard held before.
  QGuiApplication::clipboard()->setText("plain text");
  // Lists the titles of the enabled entries in menu order and skips separators, so one comparison
  // checks both which entries work and their order.
  auto enabled = [this] {
    QStringList titles;
    for (QAction *a : editor->contextMenus()->contextMenu()->actions())
      if (!a->isSeparator() && a->isEnabled())
        titles << a->text();
    return titles;
  };
  editor->contextMenus()->rightMouseDownGraphic(editor->document()->graphics()[0], false);
  EXPECT_EQ(enabled(), (QStringList{"Select All", "Unselect All", "Copy", "Delete", "Delete All",
                                    "Move to Front", "Move to Back"}));
  // A null graphic means the click was beside all graphics. The entries that act on one graphic or
  // on a selection go off, while Select All and Delete All still have the rectangle to work on.
  editor->contextMenus()->rightMouseDownGraphic(nullptr, false);
  EXPECT_EQ(enabled(), (QStringList{"Select All", "Delete All"}));
  canvas()->selectAll();
  // Replaces the plain text on the clipboard with the canvas's own graphic, after which Paste is
  // offered even beside the graphics.
  canvas()->copy();
  editor->contextMenus()->rightMouseDownGraphic(nullptr, false);
  EXPECT_TRUE(enabled().contains("Paste"));
}

} // namespace

namespace {

// A maker content that records what the editor asks of it.
class FakeMaker : public EditorMakerHooks, public EditorMakerContent {
public:
  QStringList calls;
  QImage cropped;
  // The editor takes ownership of what is returned, while the FakeMaker lives on the test's stack.
  // Returning the fake itself would have it deleted twice, so a small forwarding object is handed
  // out instead.
  std::unique_ptr<EditorMakerContent> makeMakerContent(EditorDocumentAccess &,
                                                       const EditorMakerContainers &c) override {
    EXPECT_NE(c.framesPanel, nullptr);
    EXPECT_NE(c.canvas, nullptr);
    struct Forward : EditorMakerContent {
      // Not owned. The fake has to outlive the editor, because cleanup still writes to its list of
      // calls.
      FakeMaker *f;
      explicit Forward(FakeMaker *f) : f(f) {}
      void setImagesToCreateGiforMovie(const QList<QImage> &) override { f->calls << "images"; }
      void setGifFramesDataForEdit(const QVariantMap &) override { f->calls << "frames"; }
      void openSavePanelForGifOrMovie() override {}
      void openQuickSaveGiforMp4Options() override {}
      void createAndUploadToZelcorWithTypeGif(bool, const OutputUploadRequest &) override {}
      void applyCroppedImage(const QImage &image) override {
        f->cropped = image;
        f->calls << "crop";
      }
      void setCropMode(bool on) override { f->calls << (on ? "cropMode" : "noCropMode"); }
      // The flag tells the two background targets apart, so the test can see which of them a
      // colour was meant for.
      void backgroundColorChanged(const QColor &, bool preview) override {
        f->calls << (preview ? "previewBackground" : "canvasBackground");
      }
      void layoutChanged(const QRectF &) override {}
      void cleanup() override { f->calls << "cleanup"; }
    };
    return std::make_unique<Forward>(this);
  }
  // The editor talks to the forwarding object, so these do nothing and record nothing; they only
  // complete the interface the class derives from.
  void setImagesToCreateGiforMovie(const QList<QImage> &) override {}
  void setGifFramesDataForEdit(const QVariantMap &) override {}
  void openSavePanelForGifOrMovie() override {}
  void openQuickSaveGiforMp4Options() override {}
  void createAndUploadToZelcorWithTypeGif(bool, const OutputUploadRequest &) override {}
  void applyCroppedImage(const QImage &) override {}
  void setCropMode(bool) override {}
  void backgroundColorChanged(const QColor &, bool) override {}
  void layoutChanged(const QRectF &) override {}
  void cleanup() override {}
};

TEST_F(Window, GifModeCropsTheFrameThroughTheMakerAndKeepsTheZoom) {
  FakeMaker maker;
  // Installed before the editor is opened, so that the editor finds the hooks when it asks for its
  // maker content.
  EditorMakerHooks::install(&maker);
  open(EditorMode::Gif);
  EXPECT_EQ(canvas(), editor->graphicViewGif());
  // The canvas area is the screen's 1440 points less 200, that is 1240.
  EXPECT_DOUBLE_EQ(editor->gifGraphicFrame().width(), 1440 - 200);
  // The maker puts a frame on the canvas.
  const QImage frame = gradientImage(600, 400);
  canvas()->setSelectedImage(frame);
  // The image alone is not enough: the crop history has to start from this frame as well, as a
  // capture's does in image mode.
  canvas()->resetCropHistory(frame);
  QTest::qWait(150);
  editor->zoom()->btnDecrementZoomAction();
  // Taken after one step down, so it differs from 1.0 and a reset to 100 % by the crop would show.
  // Image mode does reset it; here it must stay.
  const double zoom = editor->zoom()->zoomFactor();
  editor->views().toolButton(SKTToolRow::Crop)->click();
  // The frames panel gives way while a crop is being made and has to be back once it is applied.
  EXPECT_TRUE(editor->views().gifFramesPanel->isHidden());
  drag({50, 50}, {250, 150});
  canvas()->repaint();
  editor->applyCropDidClicked();
  // The cropped picture goes to the maker, sized by the drag: 250 - 50 by 150 - 50, so 200 by 100.
  EXPECT_EQ(maker.cropped.size(), QSize(200, 100));
  EXPECT_FALSE(editor->views().gifFramesPanel->isHidden());
  EXPECT_EQ(editor->zoom()->zoomFactor(), zoom);
  // The order counts: the maker receives the cropped image while it is still in crop mode, and is
  // told to leave the mode afterwards.
  EXPECT_EQ(maker.calls, (QStringList{"cropMode", "crop", "noCropMode"}));
  // The shared colour dialog's background colours go to the maker.
  editor->colors()->openBackgroundColor(true);
  editor->colors()->changeColor(Qt::cyan);
  EXPECT_EQ(maker.calls.last(), "previewBackground");
  EXPECT_EQ(platform::UserDefaults::standard().colorForKey("CanvasBGColor"), QColor(Qt::cyan));
  EditorColors::closePanels();
  // Dismissed inside the test, while the fake still exists, so that the cleanup call can be
  // recorded.
  dismiss();
  EXPECT_EQ(maker.calls.last(), "cleanup");
  // The hooks hold a pointer to a local object, so it is taken out before that object goes out of
  // scope and a later test opens an editor.
  EditorMakerHooks::install(nullptr);
}

TEST_F(Window, AVideoEditorHasNoCropHistoryNoUndoAndTakesTheVisibleScreen) {
  open(EditorMode::Video);
  EXPECT_EQ(canvas(), editor->graphicViewVideo());
  EXPECT_TRUE(canvas()->arrCroppedImages().isEmpty());
  // The whole visible area: 1440 wide and 900 - 25 = 875 high, whatever the size of the video.
  EXPECT_EQ(editor->lastWindowFrame(), QRectF(0, 0, 1440, 875));
  editor->document()->insertGraphic_atIndex(SKTGraphic::create("SKTRectangle"), 0);
  // A graphic was just inserted, which in image mode would give an undo step; a video editor
  // offers none.
  EXPECT_FALSE(editor->canUndo());
  EXPECT_FALSE(editor->isSaved());
  EXPECT_FALSE(editor->defaultToolPending()) << "the video content chooses its own tool";
  // Sizing again changes nothing of the frame.
  editor->SetWindowSize(QSizeF(1280, 720));
  EXPECT_EQ(editor->lastWindowFrame(), QRectF(0, 0, 1440, 875));
}

} // namespace

namespace {

TEST_F(Window, AWindowResizedByHandReturnsToTheFrameOfItsCapture) {
  open(EditorMode::Image);
  QCoreApplication::processEvents();
  const QSize applied = editor->window()->size();
  // By now the delayed steps of the opening have run, so a change of size after this point is the
  // answer to the resize alone.
  QTest::qWait(300);
  editor->window()->resize(700, 500);
  QCoreApplication::processEvents();
  // One turn of the event loop is enough for the window to go from 700 by 500 back to the size it
  // was given for its capture.
  EXPECT_EQ(editor->window()->size(), applied);
  expectRect(editor->lastWindowFrame(), QRectF(90.5, 127.5, 1229, 742));
}

} // namespace

namespace {

// Records what the capture road would put on the clipboard.
struct ClipboardRecorder : FakeCaptureCommands {
  // A list and not a single image, so that a second copy made by mistake would be noticed.
  QList<QImage> copied;
  void copyToClipboardImageAutomatically(const QImage &image) override { copied << image; }
};

TEST_F(Window, TheCopyASecondAfterACropIsFlattenedOffTheCanvas) {
  // The preference is in place before the editor opens: automatic copying on, the added
  // information off.
  platform::UserDefaults::standard().setValue(
      "Prefrence_Settings", QVariantMap{{"AutoCopyClipboardKey", 1}, {"IncludeInfoKey", 0}});
  ClipboardRecorder road;
  // The application keeps the pointer to this local recorder, so it has to be reset before the
  // test returns.
  AppDelegate::getAppDelegate()->setCaptureCommands(&road);
  open(EditorMode::Image, gradientImage(1000, 800));
  QTest::qWait(150);
  editor->performToolAction("DrawPixelate:");
  // The pixelated area, (500, 400) to (700, 600), lies wholly within the crop that follows, so the
  // cropped picture still contains it.
  drag({500, 400}, {700, 600});
  editor->views().toolButton(SKTToolRow::Crop)->click();
  drag({100, 100}, {900, 700});
  canvas()->repaint();
  // Counted before the crop is applied, to be compared after the delayed copy has been made.
  const int children = int(canvas()->findChildren<QWidget *>().size());
  editor->applyCropDidClicked();
  // Taken after the crop and before the copy, so a difference later can come only from making the
  // copy.
  const SKTGraphicList before = editor->document()->graphics(); // the crop frame is gone
  EXPECT_TRUE(road.copied.isEmpty()) << "a second later, not at once";
  // Longer than the one-second delay, and it runs the event loop so that the delayed copy can
  // happen.
  QTest::qWait(1200);
  ASSERT_EQ(road.copied.size(), 1);
  EXPECT_EQ(road.copied[0].size(), QSize(800, 600));
  EXPECT_EQ(road.copied[0], canvas()->imageRepresentation()) << "the annotated, cropped image";
  // Flattening must work away from the live canvas: an extra child widget would show up on screen
  // and stay there.
  EXPECT_EQ(int(canvas()->findChildren<QWidget *>().size()), children)
      << "nothing added to the live canvas";
  EXPECT_EQ(editor->document()->graphics(), before);
  // Undoes what outlives the editor, the pointer to the recorder and then the stored preference,
  // so later tests do not copy to an object that is gone.
  AppDelegate::getAppDelegate()->setCaptureCommands(nullptr);
  platform::UserDefaults::standard().remove("Prefrence_Settings");
}

} // namespace
