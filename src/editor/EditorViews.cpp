/*
 * Builds the editor window's whole widget tree in one pass and returns the pointers to it; no
 * signal is connected here. The window is a column: a toolbar of fixed height, a stack of image,
 * video and GIF pages that takes the remaining height, and a footer of fixed height. Small helpers
 * make the repeated controls, and each tool row is tied to a button through toolButtonOfRow, which
 * the two lookups at the end read. Several parts start hidden and wait for a mode or for cropping
 * to show them.
 */
#include "editor/EditorViews.h"

#include "drawing/canvas/SKTGraphicView.h"
#include "drawing/canvas/SKTZoomingScrollView.h"
#include "ui/PlainLooks.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSlider>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Returns the widget it was given, so creating and naming fit in one expression. The names also
// matter to style sheets: the overlay and the drag box below are selected by theirs.
template <class T> T *named(T *widget, const char *name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

QToolButton *flatButton(QWidget *parent, const char *name, int tag) {
  auto *b = named(new QToolButton(parent), name);
  b->setFixedSize(32, 32);
  b->setIconSize(QSize(20, 20));
  b->setAutoRaise(true);
  // A click must not take the keyboard focus away from the canvas.
  b->setFocusPolicy(Qt::NoFocus);
  // Tools pass their row here. Settings and zoom buttons pass -1, which toolButton rejects, so
  // they cannot be mistaken for a tool.
  b->setProperty("tag", tag);
  return b;
}

QFrame *separator(QWidget *parent, const char *name) {
  auto *line = named(new QFrame(parent), name);
  line->setFixedSize(1, 40);
  ui::setPlainBackground(line, Qt::black);
  return line;
}

OutputControl outputControl(QWidget *parent, const char *view, const char *image, const char *label,
                            const char *button, const QString &text, int width) {
  OutputControl c;
  c.view = named(new QWidget(parent), view);
  c.view->setFixedSize(width, 52);
  auto *grid = new QGridLayout(c.view);
  grid->setContentsMargins(0, 2, 0, 2);
  grid->setSpacing(0);
  c.image = named(new QLabel(c.view), image);
  c.image->setAlignment(Qt::AlignCenter);
  // Of the 52 points of height, the margins take 2 + 2 and the image 26, which leaves 22 for the
  // caption.
  c.image->setFixedHeight(26);
  c.label = named(new QLabel(text, c.view), label);
  c.label->setAlignment(Qt::AlignCenter);
  ui::setPlainText(c.label, QColor(39, 39, 39), 12);
  c.button = named(new ClearButton(c.view), button);
  c.button->setFlat(true);
  c.button->setFocusPolicy(Qt::NoFocus);
  c.button->setCursor(Qt::PointingHandCursor);
  grid->addWidget(c.image, 0, 0);
  grid->addWidget(c.label, 1, 0);
  // The button covers both grid rows, so a click on the image or on the caption reaches it. It has
  // to stay on top of them, hence the raise.
  grid->addWidget(c.button, 0, 0, 2, 1);
  c.button->raise();
  return c;
}

ColorControl colorControl(QWidget *parent, const char *button, const char *swatch,
                          const char *label, const QString &text) {
  ColorControl c;
  c.button = named(new QToolButton(parent), button);
  c.button->setFixedSize(48, 52);
  c.button->setAutoRaise(true);
  c.button->setFocusPolicy(Qt::NoFocus);
  // The swatch and caption are children laid out inside the button. Of its 52 points, 8 + 4 go to
  // margins, 18 to the swatch and 4 to the gap, which leaves 18 for the caption.
  auto *column = new QVBoxLayout(c.button);
  column->setContentsMargins(8, 8, 8, 4);
  column->setSpacing(4);
  c.swatch = named(new QFrame(c.button), swatch);
  c.swatch->setFixedSize(24, 18);
  // Lets clicks through to the button underneath; the caption needs the same.
  c.swatch->setAttribute(Qt::WA_TransparentForMouseEvents);
  c.label = named(new QLabel(text, c.button), label);
  c.label->setAlignment(Qt::AlignCenter);
  // A sheet, not the palette: the button gets one for its hover and selected
  // looks, and a style sheet puts back, at each polish, the palette a widget
  // under it had when first polished.
  c.label->setStyleSheet(QStringLiteral("color: rgb(39,39,39); font-size: 11px;"));
  c.label->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(c.swatch, 0, Qt::AlignHCenter);
  column->addWidget(c.label);
  return c;
}

} // namespace

DragDropImageView::DragDropImageView(QWidget *parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setCursor(Qt::OpenHandCursor);
}

void DragDropImageView::mousePressEvent(QMouseEvent *event) {
  // Pressing another button disarms the drag, since pressed_ becomes false.
  pressed_ = event->button() == Qt::LeftButton;
  pressedAt_ = event->position().toPoint();
}

void DragDropImageView::mouseMoveEvent(QMouseEvent *event) {
  // The release is not handled here, so pressed_ can outlast it. Testing the held buttons keeps a
  // later move from starting a drag.
  if (!pressed_ || !(event->buttons() & Qt::LeftButton))
    return;
  // The distance is the sum of both axes: with a start distance of 10, a move of 6 across and 4
  // down starts the drag, while 5 and 4 does not.
  if ((event->position().toPoint() - pressedAt_).manhattanLength() <
      QApplication::startDragDistance())
    return;
  // Cleared before the signal, so one press gives at most one dragStarted, even if a receiver runs
  // a nested event loop.
  pressed_ = false;
  Q_EMIT dragStarted();
}

EditorViews EditorViews::build(QWidget *w) {
  EditorViews v;
  v.window = w;
  // This installs the layout on w, so w must not have one yet; Qt refuses a second layout. Build
  // once per window.
  auto *root = new QVBoxLayout(w);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // ---- Toolbar ----
  v.iToolBar = named(new QWidget(w), "iToolBar");
  v.iToolBar->setFixedHeight(kToolbarHeight);
  ui::setPlainBackground(v.iToolBar, QColor(239, 239, 239));
  auto *bar = new QHBoxLayout(v.iToolBar);
  bar->setContentsMargins(8, 4, 8, 4);
  bar->setSpacing(4);

  v.toolsGroup = named(new QWidget(v.iToolBar), "toolsGroup");
  auto *tools = new QHBoxLayout(v.toolsGroup);
  tools->setContentsMargins(0, 0, 0, 0);
  tools->setSpacing(2);
  QWidget *g = v.toolsGroup;
  for (const SKTToolRow row : kToolbarOrder) {
    QToolButton *b = flatButton(g, toolInfo(row).button, int(row));
    // Buttons are added in toolbar order but stored by row, so a lookup does not depend on where a
    // button stands.
    v.toolButtonOfRow[std::size_t(row)] = b;
    tools->addWidget(b);
  }
  // Tools that share a button get the pointer of the row they are shown on. This has to follow the
  // loop above, which creates the buttons. A tool shown on its own row keeps its pointer.
  for (const SKTToolInfo &tool : kToolTable)
    v.toolButtonOfRow[std::size_t(tool.row)] = v.toolButtonOfRow[std::size_t(tool.shownOn)];
  bar->addWidget(v.toolsGroup);

  v.settingsGroup = named(new QWidget(v.iToolBar), "vwCanvasPropertiesTool");
  auto *settings = new QHBoxLayout(v.settingsGroup);
  settings->setContentsMargins(6, 0, 6, 0);
  settings->setSpacing(2);
  QWidget *s = v.settingsGroup;
  v.fill =
      colorControl(s, "fillColorButton", "fillColorView", "fillColorLabel", QObject::tr("Fill"));
  v.stroke = colorControl(s, "strokeColorButton", "strokeColorView", "strokeColorLabel",
                          QObject::tr("Stroke"));
  v.fontColorContainer = named(new QWidget(s), "fontColorContainer");
  auto *fontColorRow = new QHBoxLayout(v.fontColorContainer);
  fontColorRow->setContentsMargins(0, 0, 0, 0);
  v.fontColor = colorControl(v.fontColorContainer, "fontColorButton", "fontColorView",
                             "fontColorLabel", QObject::tr("Text"));
  fontColorRow->addWidget(v.fontColor.button);
  v.fontPanelButton = flatButton(s, "fontPanelButton", -1);
  v.thicknessButton = flatButton(s, "thicknessButton", -1);
  v.iUndo = flatButton(s, "iUndo", -1);
  v.iRedo = flatButton(s, "iRedo", -1);
  // The order of this list sets the order on screen, not the order of creation above.
  for (QWidget *b : {static_cast<QWidget *>(v.fill.button), static_cast<QWidget *>(v.stroke.button),
                     v.fontColorContainer, static_cast<QWidget *>(v.fontPanelButton),
                     static_cast<QWidget *>(v.thicknessButton)})
    settings->addWidget(b);
  settings->addSpacing(8);
  settings->addWidget(v.iUndo);
  settings->addWidget(v.iRedo);
  bar->addWidget(v.settingsGroup);
  // Takes the spare width, so whatever follows sits at the right edge.
  bar->addStretch(1);

  // The crop controls take the output group's place while cropping.
  v.btnApplyCrop = named(new QPushButton(QObject::tr("Apply Crop"), v.iToolBar), "btnApplyCrop");
  v.btnApplyCrop->setFixedSize(120, 36);
  // A hidden widget takes no room in its layout, so the crop controls leave no gap until they are
  // shown.
  v.btnApplyCrop->hide();
  v.cancelCropView = named(new QWidget(v.iToolBar), "cancelCropView");
  auto *cancelRow = new QGridLayout(v.cancelCropView);
  cancelRow->setContentsMargins(0, 0, 0, 0);
  v.cancelCropButton = named(new QPushButton(v.cancelCropView), "cancelCropButton");
  v.cancelCropButton->setFixedSize(90, 36);
  v.cancelCropLabel = named(new QLabel(QObject::tr("Cancel"), v.cancelCropView), "cancelCropLabel");
  v.cancelCropLabel->setAlignment(Qt::AlignCenter);
  v.cancelCropLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  cancelRow->addWidget(v.cancelCropButton, 0, 0);
  // The caption shares the button's cell and, being created later, is drawn over it. The button
  // has no text of its own, and clicks pass through the label to it.
  cancelRow->addWidget(v.cancelCropLabel, 0, 0);
  v.cancelCropView->hide();
  bar->addWidget(v.btnApplyCrop);
  bar->addWidget(v.cancelCropView);

  v.outputGroup = named(new QWidget(v.iToolBar), "outputGroup");
  auto *output = new QHBoxLayout(v.outputGroup);
  output->setContentsMargins(0, 0, 0, 0);
  output->setSpacing(4);
  QWidget *o = v.outputGroup;
  v.vwPreviewAs = named(new QWidget(o), "vwPreviewAs");
  new QHBoxLayout(v.vwPreviewAs);
  v.vwPreviewAs->layout()->setContentsMargins(0, 0, 0, 0);
  v.vwPreviewAs->hide();
  v.previewAs = outputControl(v.vwPreviewAs, "previewAsView", "imgPreviewAs", "lblPreviewAs",
                              "btnPreviewAS", QObject::tr("Preview as"), 80);
  // Hidden in its own right as well as through vwPreviewAs, so showing the container alone does
  // not bring it up.
  v.previewAs.view->hide();
  v.sep4 = separator(o, "sep4");
  v.saveOnline = outputControl(o, "saveOnlineView", "saveOnlineImage", "saveOnlineLabel",
                               "saveOnlineButton", QObject::tr("Save Online"), 100);
  v.sep1 = separator(o, "sep1");
  v.quickSaveOnline =
      outputControl(o, "quickSaveOnlineView", "quickSaveOnlineImage", "quickSaveOnlineLabel",
                    "quickSaveOnlineButton", QObject::tr("Save Online (1-click)"), 130);
  v.sep2 = separator(o, "sep2");
  v.saveLocally = outputControl(o, "saveLocallyView", "saveLocallyImage", "saveLocallyLabel",
                                "saveLocallyButton", QObject::tr("Save Locally"), 100);
  v.sep3 = separator(o, "sep3");
  v.more =
      outputControl(o, "moreView", "moreImage", "moreLabel", "moreButton", QObject::tr("More"), 65);
  for (QWidget *x :
       {v.vwPreviewAs, static_cast<QWidget *>(v.sep4), v.saveOnline.view,
        static_cast<QWidget *>(v.sep1), v.quickSaveOnline.view, static_cast<QWidget *>(v.sep2),
        v.saveLocally.view, static_cast<QWidget *>(v.sep3), v.more.view})
    output->addWidget(x);
  // This line divides Preview as from the output controls, so it starts hidden along with it.
  v.sep4->hide();
  bar->addWidget(v.outputGroup);
  root->addWidget(v.iToolBar);

  // The overlay over the tools while cropping (placed by the editor).
  v.buttonsDiableView = named(new QWidget(v.iToolBar), "buttonsDiableView");
  // Needed for the widget to paint the background and border of its sheet. The alpha of 178 out of
  // 255, about 70 percent, lets the tools show through.
  v.buttonsDiableView->setAttribute(Qt::WA_StyledBackground);
  v.buttonsDiableView->setStyleSheet(QStringLiteral(
      "#buttonsDiableView { background: rgba(211,211,211,178); border: 0.5px solid gray; }"));
  v.buttonsDiableView->hide();

  // ---- Pages ----
  auto *pageHost = new QWidget(w);
  v.pages = new QStackedLayout(pageHost);
  // The stretch gives the pages all the height between the two fixed bars.
  root->addWidget(pageHost, 1);

  v.zoomingScrollView = named(new SKTZoomingScrollView(pageHost), "_zoomingScrollView");
  // An explicit minimum overrides the scroll view's own size hint, so this page does not limit how
  // small the window can get.
  v.zoomingScrollView->setMinimumSize(1, 1);
  v.zoomingScrollView->setAlignment(Qt::AlignCenter);
  v.zoomingScrollView->setFrameShape(QFrame::NoFrame);
  v.graphicViewImage = named(new SKTGraphicView, "graphicViewImage");
  v.zoomingScrollView->setDocumentView(v.graphicViewImage);
  // The first page added becomes the current one, so the image page shows until another is chosen.
  // Pages are numbered in the order added: image 0, video 1, GIF 2.
  v.pages->addWidget(v.zoomingScrollView);

  v.videoParentView = named(new QWidget(pageHost), "videoParentView");
  auto *videoColumn = new QVBoxLayout(v.videoParentView);
  videoColumn->setContentsMargins(10, 10, 10, 0);
  videoColumn->setSpacing(6);
  auto *videoRow = new QHBoxLayout;
  v.videoContainer = named(new QWidget(v.videoParentView), "videoContainer");
  ui::setPlainBackground(v.videoContainer, Qt::black);
  // The canvas is a child of the container without a layout, so it does not follow when the
  // container resizes; its geometry has to be set.
  v.graphicViewVideo = named(new SKTGraphicView(v.videoContainer), "graphicViewVideo");
  v.videoSidePanel = named(new QWidget(v.videoParentView), "videoSidePanel");
  v.videoSidePanel->setFixedWidth(260);
  // The container takes what the fixed parts leave. In a page 1229 wide, margins use 20, the side
  // panel 260 and the gap 6, so it gets 943.
  videoRow->addWidget(v.videoContainer, 1);
  videoRow->addWidget(v.videoSidePanel);
  videoColumn->addLayout(videoRow, 1);
  v.playerControlView = named(new QWidget(v.videoParentView), "playerControlView");
  v.playerControlView->setFixedHeight(50);
  videoColumn->addWidget(v.playerControlView);
  v.pages->addWidget(v.videoParentView);

  v.gifParentView = named(new QWidget(pageHost), "gifParentView");
  auto *gifRow = new QHBoxLayout(v.gifParentView);
  gifRow->setContentsMargins(0, 0, 0, 0);
  gifRow->setSpacing(0);
  v.gifFramesPanel = named(new QWidget(v.gifParentView), "scrGifThumbnails");
  v.gifFramesPanel->setFixedWidth(200);
  v.gifScrollView = named(new SKTZoomingScrollView(v.gifParentView), "gifScrollView");
  v.gifScrollView->setAlignment(Qt::AlignCenter);
  v.gifScrollView->setFrameShape(QFrame::NoFrame);
  v.graphicViewGif = named(new SKTGraphicView, "graphicViewGif");
  v.gifScrollView->setDocumentView(v.graphicViewGif);
  v.vwGifPreview = named(new QWidget(v.gifParentView), "vwGifPreview");
  // While hidden it leaves all the width beside the frames panel to the scroll view. Both have a
  // stretch of 1, so if both were shown they would share that width.
  v.vwGifPreview->hide();
  gifRow->addWidget(v.gifFramesPanel);
  gifRow->addWidget(v.gifScrollView, 1);
  gifRow->addWidget(v.vwGifPreview, 1);
  v.pages->addWidget(v.gifParentView);

  // ---- Footer ----
  v.vwFooter = named(new QWidget(w), "vwFooter");
  v.vwFooter->setFixedHeight(kFooterHeight);
  ui::setPlainBackground(v.vwFooter, QColor(239, 239, 239));
  auto *foot = new QHBoxLayout(v.vwFooter);
  foot->setContentsMargins(10, 3, 10, 3);
  v.dragOutsideView = named(new QWidget(v.vwFooter), "dragOutsideView");
  v.dragOutsideView->setFixedSize(34, 30);
  // As with the crop overlay, this makes the plain widget paint its sheet, here the rounded white
  // box.
  v.dragOutsideView->setAttribute(Qt::WA_StyledBackground);
  v.dragOutsideView->setStyleSheet(QStringLiteral(
      "#dragOutsideView { background: white; border: 1px solid lightgray; border-radius: 10px; }"));
  auto *dragRow = new QHBoxLayout(v.dragOutsideView);
  dragRow->setContentsMargins(0, 0, 0, 0);
  v.dragOutsideImageView = named(new DragDropImageView(v.dragOutsideView), "dragOutsideImageView");
  v.dragOutsideImageView->setToolTip(QObject::tr("Drag the capture out"));
  dragRow->addWidget(v.dragOutsideImageView);
  foot->addWidget(v.dragOutsideView);
  // Keeps the drag-out box at the left edge and the zoom controls at the right.
  foot->addStretch(1);
  v.btnZoomDecrease = flatButton(v.vwFooter, "btnZoomDecrease", -1);
  v.sliderZoom = named(new QSlider(Qt::Horizontal, v.vwFooter), "sliderZoom");
  v.sliderZoom->setFixedWidth(160);
  v.btnZoomIncrease = flatButton(v.vwFooter, "btnZoomIncrease", -1);
  v.lblZoomFactor = named(new QLabel(v.vwFooter), "lblZoomFactor");
  // A fixed width keeps the slider and buttons from shifting when the zoom text gets longer or
  // shorter.
  v.lblZoomFactor->setFixedWidth(48);
  foot->addWidget(v.btnZoomDecrease);
  foot->addWidget(v.sliderZoom);
  foot->addWidget(v.btnZoomIncrease);
  foot->addWidget(v.lblZoomFactor);
  root->addWidget(v.vwFooter);
  return v;
}

// A row outside the table gives nullptr, so a cast from an arbitrary integer does not index past
// the array. For a tool that shares a button, the result is the button it is shown on.
QToolButton *EditorViews::toolButton(SKTToolRow row) const {
  const int index = int(row);
  if (index < 0 || index >= kToolRowCount)
    return nullptr;
  return toolButtonOfRow[std::size_t(index)];
}

// Skipping tools without their own button keeps a shared button from being listed twice. The order
// is that of kToolTable, which need not match the toolbar's.
QList<QToolButton *> EditorViews::toolButtons() const {
  QList<QToolButton *> buttons;
  for (const SKTToolInfo &tool : kToolTable)
    if (hasOwnButton(tool))
      buttons << toolButtonOfRow[std::size_t(tool.row)];
  return buttons;
}
