/*
 * Shows the history folder as a grid of thumbnails with buttons to open, delete and capture. setUP
 * reads the folder into items_, and reloadGrid builds the cells from that list, so the list must
 * change before the grid does. The buttons find their item again by title. Opening hands the image
 * already in memory to the application object, and capturing closes this window through it.
 */
#include "gallery/LocalHistoryController.h"

#include "appcore/AppDelegate.h"
#include "ui/FixedGround.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

LocalHistoryController::LocalHistoryController(QWidget *parent) : QWidget(parent) {
  setWindowTitle(tr("Local History"));
  resize(900, 620);
  // The selector names this class, so the rule is not inherited by the labels and buttons inside.
  setStyleSheet(QStringLiteral("LocalHistoryController { background: white; }"));
  ui::holdGround(this, Qt::white);
  auto *layout = new QVBoxLayout(this);
  grid_ = new QListWidget(this);
  grid_->setViewMode(QListView::IconMode);
  grid_->setResizeMode(QListView::Adjust);
  grid_->setMovement(QListView::Static);
  // Slightly larger than the 200 x 220 size hint of each row, which leaves a gap between cells.
  grid_->setGridSize(QSize(210, 230));
  grid_->setIconSize(QSize(150, 150));
  grid_->setSpacing(5);
  layout->addWidget(grid_, 1);
  iExceptionView = new QLabel(tr("Oops! your dromly gallery is empty."), this);
  static_cast<QLabel *>(iExceptionView)->setAlignment(Qt::AlignCenter);
  layout->addWidget(iExceptionView, 1);
  auto *bottom = new QHBoxLayout;
  bottom->addStretch();
  iCapture = new QPushButton(tr("Capture"), this);
  QFont f = iCapture->font();
  f.setBold(true);
  f.setPixelSize(14);
  iCapture->setFont(f);
  bottom->addWidget(iCapture);
  layout->addLayout(bottom);
  connect(iCapture, &QPushButton::clicked, this, &LocalHistoryController::Capture);
  // Comes last because it fills the grid and switches the empty label, so both must exist by then.
  setUP();
}

QString LocalHistoryController::historyFolder() {
  return QDir::homePath() + QStringLiteral("/Documents/dromly_History");
}

QStringList LocalHistoryController::GetThumbnails(const QString &folder) {
  QDir dir(folder);
  if (!dir.exists())
    return {};
  // Takes in hidden entries and subfolders as well as files; setUP sorts out what can be shown.
  // Names "a", "b", "c" come back as "c", "b", "a".
  QStringList names =
      dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  std::reverse(names.begin(), names.end());
  return names;
}

void LocalHistoryController::setUP() {
  items_.clear();
  const QString folder = historyFolder();
  const QStringList names = GetThumbnails(folder);
  for (const QString &name : names) {
    if (name == QLatin1String(".DS_Store"))
      continue;
    Item item;
    const QString path = folder + '/' + name;
    QImageReader reader(path);
    // Must be set before read(), or photos that store their rotation as metadata would appear
    // turned.
    reader.setAutoTransform(true);
    item.itemImage = reader.read();
    // An entry that cannot be decoded stays in the list with an empty title and path. The empty
    // title is what makes its Open and Delete do nothing.
    if (!item.itemImage.isNull()) {
      item.itemTitle = name;
      item.actualImagePath = path;
    }
    items_.append(item);
  }
  iExceptionView->setVisible(names.isEmpty());
  grid_->setVisible(!names.isEmpty());
  reloadGrid();
}

bool LocalHistoryController::isEmptyViewShown() const {
  // isHidden tells whether the label itself was hidden, so the answer is right even before the
  // window is shown, when isVisible would be false.
  return !iExceptionView->isHidden();
}

// Rebuilds all cells from items_. Clearing the grid also destroys the old cell widgets, so
// pointers to them must not be kept.
void LocalHistoryController::reloadGrid() {
  grid_->clear();
  for (const Item &item : std::as_const(items_)) {
    auto *row = new QListWidgetItem(grid_);
    row->setSizeHint(QSize(200, 220));
    auto *cell = new QWidget;
    auto *v = new QVBoxLayout(cell);
    auto *image = new QLabel(cell);
    image->setAlignment(Qt::AlignCenter);
    if (!item.itemImage.isNull())
      image->setPixmap(QPixmap::fromImage(
          item.itemImage.scaled(150, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    v->addWidget(image, 1);
    auto *buttons = new QHBoxLayout;
    auto *open = new QPushButton(tr("Open"), cell);
    open->setToolTip(tr("Open in dromly"));
    auto *remove = new QPushButton(tr("Delete"), cell);
    remove->setToolTip(tr("Delete"));
    buttons->addWidget(open);
    buttons->addStretch();
    buttons->addWidget(remove);
    v->addLayout(buttons);
    // The buttons capture the title rather than the row number, since row numbers shift when an
    // earlier item is deleted.
    const QString title = item.itemTitle;
    connect(open, &QPushButton::clicked, this, [this, title] { openItem(title); });
    connect(remove, &QPushButton::clicked, this, [this, title] {
      // Deleting rebuilds the grid and so destroys the button that was clicked. Waiting for the
      // event loop lets its click handler finish first.
      QTimer::singleShot(0, this, [this, title] { deleteThubnail(title); });
    });
    grid_->setItemWidget(row, cell);
  }
}

void LocalHistoryController::deleteThubnail(const QString &itemTitle) {
  if (itemTitle.isEmpty())
    return; // an item that is not an image has no file to delete
  for (int i = 0; i < items_.size(); ++i) {
    if (items_[i].itemTitle != itemTitle)
      continue;
    const QString path = items_[i].actualImagePath;
    // A file that is already gone counts as deleted and gives no warning.
    if (QFile::exists(path) && !QFile::remove(path))
      qWarning("Error removing file at path: %s", qPrintable(path));
    items_.removeAt(i);
    reloadGrid();
    return;
  }
}

void LocalHistoryController::openItem(const QString &itemTitle) {
  for (const Item &item : std::as_const(items_))
    if (item.itemTitle == itemTitle && !item.itemImage.isNull()) {
      AppDelegate::getAppDelegate()->openCanvasForImage(item.itemImage);
      return;
    }
}

void LocalHistoryController::Capture() {
  AppDelegate *app = AppDelegate::getAppDelegate();
  // The timer belongs to the application object, not to this window, so the capture still starts
  // if dismissing destroys the window. It is set up before the dismissal, and nothing here touches
  // the window afterwards.
  QTimer::singleShot(200, app, [app] { app->Click(); });
  app->DismissLocalHistory();
}
