/*
 * Builds the maker and its views inside the containers the editor hands over, and switches them
 * between an empty state and an editing state. User actions arrive from the toolbar, the drop box
 * and a drop notification and are passed to the maker; its signals come back here and lead to
 * `updateVisibility()`. That method works out what shows from the frame list, the preview panel
 * and the crop flag, so it can be called again at any time.
 */
#include "output/maker/GifMakerContent.h"

#include "appcore/AppDelegate.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "output/maker/DragDropFilesBox.h"
#include "output/maker/GifFramesPanel.h"
#include "output/maker/MakerPreviewPanel.h"
#include "output/maker/MakerToolbar.h"
#include "platform/NotificationCenter.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Puts `child` as the only content of `container`, filling it.
void fill(QWidget *container, QWidget *child) {
  if (!container || !child)
    return;
  // A container that already has a layout keeps it, margins included; the child is then added
  // after whatever it holds.
  auto *layout = container->layout();
  if (!layout) {
    layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  layout->addWidget(child);
}

} // namespace

GifMakerContent::GifMakerContent(const GifMakerContainers &containers, QObject *parent)
    : QObject(parent), containers_(containers),
      maker_(std::make_unique<GifMaker>(containers.canvas, containers.window)) {
  frames_ = new GifFramesPanel(*maker_);
  fill(containers.framesPanel, frames_);
  toolbar_ = new MakerToolbar(*maker_);
  fill(containers.propertiesBar, toolbar_);
  // Without a preview area both pointers stay null, which is why later uses test them. The preview
  // is created after the drop box, so as the later sibling it is stacked above it.
  if (containers.previewArea) {
    dropBox_ = new DragDropFilesBox(containers.previewArea);
    preview_ = new MakerPreviewPanel(*maker_, containers.previewArea);
    containers.previewArea->installEventFilter(this);
    placeInPreviewArea();
  }
  if (dropBox_)
    connect(dropBox_->addButton(), &QPushButton::clicked, maker_.get(),
            &GifMaker::AddImagesForGifCreation);
  connect(toolbar_, &MakerToolbar::previewRequested, this, [this](bool gif) {
    if (preview_)
      preview_->preview(gif ? GifMaker::Format::Gif : GifMaker::Format::Movie);
  });
  connect(maker_.get(), &GifMaker::editingStateChanged, this, &GifMakerContent::setEditing);
  if (preview_)
    connect(preview_, &MakerPreviewPanel::shownChanged, this, &GifMakerContent::updateVisibility);
  // Files dropped on this window's drop box.
  platform::NotificationCenter::defaultCenter().addObserver(
      this, DragDropFilesBox::kNotification, [this](const platform::Notification &n) {
        QStringList paths;
        for (const QVariant &p : n.userInfo.value(QStringLiteral("paths")).toList())
          paths << p.toString();
        maker_->addFiles(paths);
      });
  // No signal has announced the starting state yet, so it is applied by hand once the views and
  // connections exist.
  setEditing(false);
}

// The views were built on a reference to the maker, so they go before `maker_`, which is destroyed
// after this body. A view already deleted along with its container has left its QPointer null, and
// deleting null does nothing.
GifMakerContent::~GifMakerContent() {
  cleanup();
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  delete frames_;
  delete toolbar_;
  delete preview_;
  delete dropBox_;
}

// `editing` decides the preview's closing and the save menu only; visibility is read from the
// frame list.
void GifMakerContent::setEditing(bool editing) {
  if (!editing && preview_)
    preview_->closePanel();
  updateVisibility();
  if (auto *app = AppDelegate::getAppDelegate())
    app->enableSaveMenuOptions(editing);
}

QAbstractScrollArea *GifMakerContent::canvasArea() const {
  for (QWidget *w = containers_.canvas; w; w = w->parentWidget())
    if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
      return area;
  return nullptr;
}

void GifMakerContent::updateVisibility() {
  const bool editing = !maker_->frames().isEmpty();
  // `isHidden()` reads the panel's own flag. `isVisible()` would also be false while the parent
  // area is hidden, and the area would then never be shown for a preview.
  const bool previewing = preview_ && !preview_->isHidden();
  // The area over the canvas holds the drop box (no frames) or a preview;
  // the canvas and its scroll view give it their place meanwhile.
  if (containers_.previewArea)
    containers_.previewArea->setVisible(!editing || previewing);
  if (QAbstractScrollArea *area = canvasArea())
    area->setVisible(editing && !previewing);
  if (containers_.canvas)
    containers_.canvas->setVisible(editing);
  if (containers_.framesPanel)
    containers_.framesPanel->setVisible(editing && !cropping_);
  if (dropBox_)
    dropBox_->setVisible(!editing);
  placeInPreviewArea();
}

void GifMakerContent::openQuickSaveGiforMp4Options(QWidget *anchor) {
  if (maker_->frames().isEmpty())
    return;
  QMenu menu(containers_.window);
  connect(menu.addAction(QStringLiteral("Save as GIF")), &QAction::triggered, this,
          [this] { maker_->createAndUploadToZelcorWithTypeGif(true); });
  connect(menu.addAction(QStringLiteral("Save as Video")), &QAction::triggered, this,
          [this] { maker_->createAndUploadToZelcorWithTypeGif(false); });
  // `exec()` blocks until the menu closes, so the local menu outlives the chosen action.
  const QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos();
  menu.exec(at);
}

void GifMakerContent::setCropMode(bool cropping) {
  // Set before the panel closes, so an update triggered by the closing already sees the new mode.
  cropping_ = cropping;
  if (cropping && preview_)
    preview_->closePanel();
  if (toolbar_)
    toolbar_->previewButton()->setEnabled(!maker_->frames().isEmpty() && !cropping);
  updateVisibility();
}

void GifMakerContent::layoutChanged(const QRectF &) {
  placeInPreviewArea();
}

void GifMakerContent::placeInPreviewArea() {
  if (!containers_.previewArea)
    return;
  const QRect area = containers_.previewArea->rect();
  if (preview_)
    preview_->setGeometry(area);
  if (dropBox_) {
    // The area's limit is applied last: with a smaller minimum size, a 400 by 600 area asks for a
    // 400 by 300 box.
    const QSize box = dropBox_->minimumSize().expandedTo(QSize(480, 300)).boundedTo(area.size());
    dropBox_->setGeometry(QRect(area.center() - QPoint(box.width() / 2, box.height() / 2), box));
  }
}

// The event is only observed and still reaches the area.
bool GifMakerContent::eventFilter(QObject *watched, QEvent *event) {
  if (watched == containers_.previewArea && event->type() == QEvent::Resize)
    placeInPreviewArea();
  return QObject::eventFilter(watched, event);
}

// May run more than once, as the destructor calls it again after an explicit call.
void GifMakerContent::cleanup() {
  if (preview_)
    preview_->closePanel();
  maker_->cleanup();
}
