/*
 * Lets the user pick a watermark from a grid or add one from an image file, and reports the
 * outcome to a delegate. arrFiles_ and selectedItem_ are the state; reloadData rebuilds the cells
 * from them after a change. While presented as a sheet, Use and Cancel only end the sheet, and its
 * completion callback does the reporting; otherwise they report directly. Adding a file checks it,
 * turns it grey, saves it and then reads the list again.
 */
#include "drawing/watermark/WatermarkGalleryWindowController.h"

#include "drawing/WatermarkManager.h"
#include "drawing/watermark/WatermarkCollectionViewItem.h"
#include "platform/Presenters.h"
#include "ui/ColorManager.h"
#include "ui/ErrorAlert.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {
constexpr int kColumns = 4;
// Larger images are refused rather than decoded into gigabytes.
constexpr qint64 kMaxImagePixels = 100'000'000;

// The image behind a watermark reference, for a cell: the built-in image
// by name, else the stored file.
QImage cellImage(const QString &reference) {
  return WatermarkManager::shared().getWaterMarkImageWithPath(reference);
}

void showError(QWidget *parent, const QString &message) {
  ui::showErrorAlert(message, parent);
}
} // namespace

WatermarkGalleryWindowController::WatermarkGalleryWindowController(QWidget *parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("WatermarkGalleryWindowController"));
  setWindowTitle(QStringLiteral("Watermark"));
  resize(580, 420);

  lblChooseFile = new QLabel(QStringLiteral("Choose the image file you want to use as watermark."));
  btnChooseImage = new QPushButton(QStringLiteral("Choose your image"));
  btnChooseImage->setFlat(true);
  btnChooseImage->setCursor(Qt::PointingHandCursor);
  {
    // A link in the link colour, taken once.
    const QString link = ColorManager::colorWatermarkChooseImage().name();
    btnChooseImage->setStyleSheet(
        QStringLiteral("QPushButton { border: none; color: %1; text-decoration: underline; "
                       "font-size: 15px; }")
            .arg(link));
  }
  collectionViewWatermark = new QScrollArea;
  collectionViewWatermark->setWidgetResizable(true);
  grid_ = new QWidget;
  gridLayout_ = new QGridLayout(grid_);
  gridLayout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  gridLayout_->setSpacing(12);
  collectionViewWatermark->setWidget(grid_);

  btnCancel = new QPushButton(QStringLiteral("Cancel"));
  btnWatermark = new QPushButton(QStringLiteral("Use as Watermark"));
  btnWatermark->setDefault(true);
  btnWatermark->setStyleSheet(
      QStringLiteral("QPushButton { border: none; border-radius: 1.5px; color: white; "
                     "background: rgb(232, 78, 19); padding: 6px 14px; }"));

  auto *top = new QHBoxLayout;
  top->addWidget(lblChooseFile);
  top->addStretch();
  top->addWidget(btnChooseImage);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnWatermark);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(collectionViewWatermark, 1);
  layout->addLayout(buttons);

  connect(btnWatermark, &QPushButton::clicked, this, [this] { useWatermark(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { cancelSelection(); });
  connect(btnChooseImage, &QPushButton::clicked, this, [this] { chooseImage(); });

  arrFiles_ = WatermarkManager::shared().watermarkList();
  reloadData();
}

void WatermarkGalleryWindowController::setDelegateGuard(QObject *owner) {
  delegateOwner_ = owner;
  // A null delegateOwner_ could mean that no owner was set or that it was destroyed. guarded_
  // tells the two apart, so a delegate without an owner still gets its reports.
  guarded_ = owner != nullptr;
}

WatermarkCollectionViewItem *WatermarkGalleryWindowController::cell(int item) const {
  return item >= 0 && item < cells_.size() ? cells_[item] : nullptr;
}

void WatermarkGalleryWindowController::selectItem(int item) {
  if (item < 0 || item >= arrFiles_.size())
    return;
  selectedItem_ = item;
  reloadData();
}

void WatermarkGalleryWindowController::reloadData() {
  // This can run inside a cell's own clicked signal, through selectItem, so the old cells must
  // outlive the handler; deleting them at once would destroy the sender.
  for (auto *c : std::as_const(cells_))
    c->deleteLater();
  cells_.clear();
  // Keeps the index in range after the list shrinks: 5 with three files becomes 2. The max with 1
  // makes the upper bound 0 for an empty list, since clamp needs a bound that is not below 0.
  selectedItem_ = std::clamp(selectedItem_, 0, int(std::max<qsizetype>(1, arrFiles_.size())) - 1);
  for (int i = 0; i < arrFiles_.size(); ++i) {
    auto *item = new WatermarkCollectionViewItem(grid_);
    item->setWatermarkImage(cellImage(arrFiles_[i]));
    item->setIsCellSelected(i == selectedItem_);
    // The captured index stays right because the cells are rebuilt whenever the list is read
    // again.
    connect(item, &WatermarkCollectionViewItem::clicked, this, [this, i] { selectItem(i); });
    // With four columns, item 6 goes to row 1, column 2.
    gridLayout_->addWidget(item, i / kColumns, i % kColumns);
    cells_ << item;
  }
}

void WatermarkGalleryWindowController::present(QWidget *editorWindow) {
  // The dialog is reused, so the flag left by the last sheet has to be cleared or endSheet would
  // return at once.
  ending_ = false;
  presented_ = true;
  platform::Presenters::beginSheet(this, editorWindow, [this](int code) {
    if (code == Used)
      reportUse();
    else
      reportClose();
  });
}

void WatermarkGalleryWindowController::endSheet(int code) {
  // A close or a second click that arrives while the sheet is ending must not end it again with
  // another code.
  if (ending_)
    return;
  ending_ = true;
  done(code);
}

void WatermarkGalleryWindowController::useWatermark() {
  if (presented_) {
    endSheet(Used);
    return;
  }
  // No sheet means no completion callback, so the report is made here.
  reportUse();
}

void WatermarkGalleryWindowController::cancelSelection() {
  if (presented_) {
    endSheet(Cancelled);
    return;
  }
  reportClose();
}

void WatermarkGalleryWindowController::reject() {
  // Escape ends a QDialog through reject, so it is routed to the same path as the Cancel button.
  cancelSelection();
}

void WatermarkGalleryWindowController::closeEvent(QCloseEvent *event) {
  cancelSelection();
  event->accept();
}

void WatermarkGalleryWindowController::reportUse() {
  presented_ = false;
  if (!delegate || (guarded_ && !delegateOwner_))
    return;
  // value() gives an empty string when the list is empty, where indexing would be out of range.
  delegate->watermarkImagePath(arrFiles_.value(selectedItem_));
}

void WatermarkGalleryWindowController::reportClose() {
  presented_ = false;
  if (!delegate || (guarded_ && !delegateOwner_))
    return;
  delegate->closeWaterMarkSelection();
}

void WatermarkGalleryWindowController::chooseImage() {
  platform::Presenters::FilePanelRequest request;
  request.kind = platform::Presenters::FilePanelRequest::Kind::Open;
  request.title = QStringLiteral("Choose your image");
  request.nameFilters = {QStringLiteral("Images (*.jpeg *.jpg *.png)")};
  request.allowsMultipleSelection = false;
  request.canChooseDirectories = false;
  // Not a sheet: the picker itself is one.
  QPointer<WatermarkGalleryWindowController> self(this);
  platform::Presenters::beginFilePanel(request,
                                       [self](const platform::Presenters::FilePanelResult &result) {
                                         // The picker may be gone by the time the panel answers,
                                         // hence the weak pointer test before anything else.
                                         if (!self || !result.accepted || result.paths.isEmpty())
                                           return;
                                         self->addImageFile(result.path());
                                       });
}

void WatermarkGalleryWindowController::addImageFile(const QString &path) {
  // Cleared first, so a failure at any later step leaves no reference from an earlier add.
  lastAdded_.clear();
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != QLatin1String("png") && suffix != QLatin1String("jpg") &&
      suffix != QLatin1String("jpeg")) {
    showError(this, QStringLiteral("Only PNG and JPEG images can be used as watermarks."));
    return;
  }
  QImageReader reader(path);
  const QSize size = reader.size();
  // The size is checked before read() decodes the pixels. The product is taken in 64 bits because
  // 50,000 by 50,000 is 2,500,000,000, more than an int holds. A format that cannot tell its size
  // in advance goes straight on to the read.
  if (size.isValid() && qint64(size.width()) * size.height() > kMaxImagePixels) {
    showError(this, QStringLiteral("The image is too large to be used as a watermark."));
    return;
  }
  const QImage image = reader.read();
  if (image.isNull()) {
    showError(this, QStringLiteral("The chosen file could not be read as an image."));
    return;
  }
  const QImage grey = WatermarkManager::shared().greyWatermarkImage(image);
  if (grey.isNull()) {
    showError(this, QStringLiteral("The image could not be turned into a watermark."));
    return;
  }
  const WatermarkManager::SaveResult saved = WatermarkManager::shared().saveWatermarkImage(grey);
  // The list is read again even if saving failed, so the grid matches the store before the error
  // appears. The first cell becomes the selected one in both cases.
  arrFiles_ = WatermarkManager::shared().watermarkList();
  selectedItem_ = 0;
  reloadData();
  if (!saved.saved) {
    showError(this, saved.error);
    return;
  }
  lastAdded_ = saved.reference;
  Q_EMIT watermarkAdded(saved.reference);
}
