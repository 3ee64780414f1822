/*
 * The frame column is a view on the maker and holds no frames itself: the model reads thumbnails
 * and durations from the maker whenever the list asks. Clicks, drops and the popup's buttons
 * become calls on the maker, which changes its list and signals back; reload() then resets the
 * rows, the shown row and the totals. The delegate paints each row and turns a release on the dots
 * into a request for the popup.
 */
#include "output/maker/GifFramesPanel.h"

#include "output/maker/GifMaker.h"
#include "platform/Dispatch.h"
#include "ui/BrandColors.h"
#include "ui/FixedGround.h"

#include <QDataStream>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------
// Model

GifFrameListModel::GifFrameListModel(GifMaker &maker, QObject *parent)
    : QAbstractListModel(parent), maker_(maker) {}

int GifFrameListModel::rowCount(const QModelIndex &parent) const {
  // The list is flat: rows exist only under the invalid root index, and a row has no children.
  return parent.isValid() ? 0 : maker_.frames().count();
}

QVariant GifFrameListModel::data(const QModelIndex &index, int role) const {
  // at() gives null for a row out of range, so an index left over from a longer list yields an
  // empty value.
  const GifFramePtr frame = maker_.frames().at(index.row());
  if (!frame)
    return {};
  if (role == Qt::DecorationRole)
    return frame->imageThumbnail;
  if (role == Qt::ToolTipRole)
    return QStringLiteral("%1 s").arg(frame->duration());
  return {};
}

Qt::ItemFlags GifFrameListModel::flags(const QModelIndex &index) const {
  // Only the root takes drops, not the rows, so a frame is dropped between two others and never
  // onto one.
  if (!index.isValid())
    return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QMimeData *GifFrameListModel::mimeData(const QModelIndexList &indexes) const {
  if (indexes.isEmpty())
    return nullptr;
  auto *data = new QMimeData;
  QByteArray bytes;
  // The row is written as a qint32 and must be read back as the same type in dropMimeData(). Only
  // the first index travels, which suffices because the list allows a single selection.
  QDataStream(&bytes, QIODevice::WriteOnly) << qint32(indexes.first().row());
  data->setData(kRowMimeType, bytes);
  return data;
}

bool GifFrameListModel::dropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                     const QModelIndex &parent) {
  if (!data || !data->hasFormat(kRowMimeType))
    return false;
  qint32 from = -1;
  QDataStream(data->data(kRowMimeType)) >> from;
  // A negative row means the drop was not between two rows. On the empty area below the list it
  // becomes the row count, so with 3 frames the dragged one is dropped at 3, the end.
  if (row < 0)
    row = parent.isValid() ? parent.row() : rowCount();
  // The maker moves the frame once the view has finished the drop, and the
  // view is reloaded from it; answering false keeps the view from removing
  // the dragged row a second time.
  QPointer<GifMaker> maker(&maker_);
  // The move runs later from the main queue, when the maker may already be gone; the QPointer
  // turns that case into nothing.
  platform::dispatchMainAsync([maker, from, row] {
    if (maker)
      maker->moveFrame(from, row);
  });
  return false;
}

void GifFrameListModel::reload() {
  // The rows live in the maker, so there is nothing to change between the two calls. The reset
  // makes the view forget its indexes and selection and ask again, which is why the shown frame is
  // marked through shownRow and not through the selection.
  beginResetModel();
  endResetModel();
}

// ---------------------------------------------------------------------------
// Delegate

QRect GifFrameDelegate::propertiesButtonRect(const QRect &row) {
  // paint() and editorEvent() share this rectangle, so the clickable area matches the drawn disc.
  // For a row at (0, 0) that is 200 wide, right() is 199 and the button starts at (173, 8).
  return QRect(row.right() - 26, row.top() + 8, 20, 20);
}

QSize GifFrameDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
  return QSize(180, kRowHeight);
}

void GifFrameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRect cell = option.rect.adjusted(8, 4, -8, -4);
  painter->fillRect(cell, background.isValid() ? background : GifMaker::defaultBackground());
  const QImage thumb = index.data(Qt::DecorationRole).value<QImage>();
  if (!thumb.isNull()) {
    // The thumbnail is centred at its own size, without scaling.
    const QRect at(cell.center().x() - thumb.width() / 2, cell.center().y() - thumb.height() / 2,
                   thumb.width(), thumb.height());
    painter->drawImage(at, thumb);
  }
  if (index.row() == shownRow) {
    painter->setPen(QPen(BrandColors::orange(), 2));
    painter->setBrush(Qt::NoBrush);
    // The inset of one pixel keeps the two-pixel pen inside the cell.
    painter->drawRect(cell.adjusted(1, 1, -1, -1));
  }
  // The properties button: three dots on a dark disc.
  const QRect button = propertiesButtonRect(option.rect);
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor(0, 0, 0, 150));
  painter->drawEllipse(button);
  painter->setBrush(Qt::white);
  // The dots sit at -5, 0 and +5 pixels from the middle of the button.
  for (int i = -1; i <= 1; ++i)
    painter->drawEllipse(QPointF(button.center().x() + 0.5 + i * 5, button.center().y() + 0.5), 1.6,
                         1.6);
  painter->restore();
}

bool GifFrameDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                   const QStyleOptionViewItem &option, const QModelIndex &index) {
  // Only the release counts, and only inside the button; other events return false and are left to
  // the view. The mouse position and option.rect are both in viewport coordinates, so they compare
  // directly.
  if (event->type() == QEvent::MouseButtonRelease) {
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (propertiesButtonRect(option.rect).contains(mouse->position().toPoint())) {
      Q_EMIT propertiesClicked(index.row(), option.rect);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Properties popup

FramePropertiesPopup::FramePropertiesPopup(QWidget *parent)
    : QWidget(parent, Qt::Popup), duration_(new QSpinBox(this)) {
  duration_->setRange(int(GifGraphicsModel::kMinDuration), int(GifGraphicsModel::kMaxDuration));
  duration_->setSuffix(QStringLiteral(" secs"));
  auto *done = new QPushButton(QStringLiteral("Done"), this);
  done->setObjectName(QStringLiteral("Done"));
  auto *remove = new QPushButton(QStringLiteral("Delete"), this);
  remove->setObjectName(QStringLiteral("Delete"));
  remove->setStyleSheet(QStringLiteral("color: rgb(232, 78, 19);"));
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Duration"), this));
  layout->addWidget(duration_);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(remove);
  buttons->addWidget(done);
  layout->addLayout(buttons);
  setStyleSheet(QStringLiteral("FramePropertiesPopup { background: rgb(229, 229, 229); "
                               "border: 1px solid rgb(229, 229, 229); border-radius: 5px; }"));
  ui::holdGroundInk(this, QColor(229, 229, 229));
  connect(done, &QPushButton::clicked, this, [this] {
    // The row is copied before the popup hides and signals, so the receiver gets the row this
    // click was meant for even if the popup is opened for another one meanwhile. Closing the popup
    // by a click outside emits neither signal, so an edited duration is then dropped.
    const int row = row_;
    hide();
    Q_EMIT this->done(row, duration_->value());
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    const int row = row_;
    hide();
    Q_EMIT deleteRequested(row);
  });
}

void FramePropertiesPopup::openFor(int row, qint64 duration, const QPoint &globalAnchor) {
  // One popup serves all rows; row_ records which frame the buttons will act on until the next
  // opening.
  row_ = row;
  duration_->setValue(int(GifGraphicsModel::clampDuration(duration)));
  adjustSize();
  move(globalAnchor);
  show();
  duration_->setFocus();
  // With the whole value selected, typing replaces the old duration.
  duration_->selectAll();
}

// ---------------------------------------------------------------------------
// Panel

GifFramesPanel::GifFramesPanel(GifMaker &maker, QWidget *parent)
    : QWidget(parent), maker_(maker), model_(new GifFrameListModel(maker, this)),
      delegate_(new GifFrameDelegate(this)), list_(new QListView(this)), totals_(new QLabel(this)),
      addMore_(new QPushButton(QStringLiteral("+ Add more images"), this)),
      popup_(new FramePropertiesPopup(this)) {
  setObjectName(QStringLiteral("GifFramesPanel"));
  list_->setModel(model_);
  list_->setItemDelegate(delegate_);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setDragEnabled(true);
  list_->setAcceptDrops(true);
  list_->setDropIndicatorShown(true);
  list_->setDragDropMode(QAbstractItemView::DragDrop);
  // Move matches the only action the model supports.
  list_->setDefaultDropAction(Qt::MoveAction);
  list_->setStyleSheet(QStringLiteral("QListView { background: rgb(48, 50, 56); border: none; }"));
  delegate_->background = maker.background();
  addMore_->setFlat(true);
  // The column stands on the frame list's dark ground in both appearances;
  // the accent is lightened to stay readable on it.
  ui::holdGround(this, QColor(48, 50, 56));
  addMore_->setStyleSheet(QStringLiteral("color: rgb(250, 130, 80); font-weight: bold;"));
  totals_->setAlignment(Qt::AlignCenter);
  totals_->setWordWrap(true);
  totals_->setStyleSheet(QStringLiteral("font-size: 10px;"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_, 1);
  layout->addWidget(addMore_);
  layout->addWidget(totals_);
  setFixedWidth(200);

  connect(list_, &QListView::clicked, this,
          [this](const QModelIndex &index) { maker_.selectFrame(index.row()); });
  connect(addMore_, &QPushButton::clicked, this, [this] { maker_.AddImagesForGifCreation(); });
  // The delegate passes the row's rectangle too, but openProperties() looks it up again from the
  // view.
  connect(delegate_, &GifFrameDelegate::propertiesClicked, this,
          [this](int row, const QRect &) { openProperties(row); });
  connect(popup_, &FramePropertiesPopup::done, this,
          [this](int row, qint64 seconds) { maker_.setFrameDuration(row, seconds); });
  connect(popup_, &FramePropertiesPopup::deleteRequested, this,
          [this](int row) { maker_.deleteFrame(row); });
  // A scroll of the list closes the popup.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, popup_, &QWidget::hide);
  // Either signal can come with a new selected index, so both reload. reload() only reads the
  // maker, so these connections cannot set off a loop.
  connect(&maker_, &GifMaker::framesChanged, this, &GifFramesPanel::reload);
  connect(&maker_, &GifMaker::shownFrameChanged, this, &GifFramesPanel::reload);
  connect(&maker_, &GifMaker::backgroundChanged, this, [this](const QColor &color) {
    delegate_->background = color;
    // A repaint is enough for a new colour; without a model reset the selection stays as it is.
    list_->viewport()->update();
  });
  reload();
}

void GifFramesPanel::reload() {
  model_->reload();
  // The index is -1 once the list has been emptied, and then no row gets the orange frame.
  delegate_->shownRow = maker_.frames().selectedIndex();
  totals_->setText(maker_.totalsText());
}

void GifFramesPanel::openProperties(int row) {
  const GifFramePtr frame = maker_.frames().at(row);
  if (!frame)
    return;
  const QRect rect = list_->visualRect(model_->index(row));
  // visualRect() is in viewport coordinates, while the popup is a window of its own and needs a
  // global position.
  const QPoint anchor = list_->viewport()->mapToGlobal(QPoint(rect.left() + 150, rect.bottom()));
  popup_->openFor(row, frame->duration(), anchor);
}
