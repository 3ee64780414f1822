/*
 * Takes files by drop, file panel or handed-over paths, gives them to a ShareUploadQueue and shows
 * the upload's course. The ways in end in the queue's attach, and what was left out is told to the
 * user. The queue's signals come back to build and update the rows, so rows_ must keep the queue's
 * order; they also drive the title, the buttons and the small window that stands in while this one
 * is minimized. Closing during an upload asks first, then cancels the queue and either puts in a
 * fresh one or runs the dismiss handler.
 */
#include "sharing/ShareFilesWindowController.h"

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/Presenters.h"
#include "service/KorvelServiceProvider.h"
#include "sharing/SharingTexts.h"
#include "sharing/attach/AttachmentRules.h"
#include "sharing/share/FileListView.h"
#include "sharing/share/ShareFileMinimizeWindow.h"
#include "ui/BrandColors.h"
#include "ui/ColorManager.h"
#include "ui/FixedGround.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char *kTitle = "Share Files and Folders";

// Only 1 takes the singular: 0 gives "0 files" and 3 gives "3 files".
QString filesTitle(int count) {
  return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

} // namespace

ShareFilesWindowController::ShareFilesWindowController(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ShareFilesWindowController"));
  setWindowTitle(QString::fromLatin1(kTitle));
  setAcceptDrops(true);
  resize(560, 420);
  setMinimumSize(420, 300);
  buildWindow();
  // Without a parent it is a window of its own and can stay on screen while this one is hidden.
  // The destructor must therefore delete it.
  iShareFileMinimizeWindow = new ShareFileMinimizeWindow(nullptr);
  connect(iShareFileMinimizeWindow, &ShareFileMinimizeWindow::openDetailView, this,
          &ShareFilesWindowController::openDetailView);
  connect(iShareFileMinimizeWindow, &ShareFileMinimizeWindow::copyLinkToClipboard, this,
          &ShareFilesWindowController::copyLinkToClipboard);
  // Has to follow buildWindow, because setQueue ends by switching between the views made there.
  setQueue(std::make_unique<ShareUploadQueue>());
  appearanceModeChanged();
  // Registered under `this`, so that the destructor can take it back with removeObserver(this);
  // the callback must not outlive the window.
  platform::NotificationCenter::defaultCenter().addObserver(
      NSNotification::appAppearanceChanged(), nullptr,
      [this](const platform::Notification &) { appearanceModeChanged(); }, this);
}

ShareFilesWindowController::~ShareFilesWindowController() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  delete iShareFileMinimizeWindow;
  queue_.reset(); // cancels a running transfer and removes the archives
}

// ---------------------------------------------------------------- layout

void ShareFilesWindowController::buildWindow() {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  demoView = new QWidget(this);
  demoView->setObjectName(QStringLiteral("demoView"));
  auto *demo = new QVBoxLayout(demoView);
  demo->addStretch(1);
  demoImage = new QLabel(demoView);
  demoImage->setObjectName(QStringLiteral("demoImage"));
  demoImage->setAlignment(Qt::AlignCenter);
  auto *pictures = new QHBoxLayout;
  pictures->addStretch(1);
  imageMedia = new QLabel(demoView);
  imageMedia->setObjectName(QStringLiteral("imageMedia"));
  imageMedia->setFixedSize(120, 85);
  imageMedia->setAlignment(Qt::AlignCenter);
  // The pointer sits on the picture's corner, as if dragging it in.
  imageMousePointer = new QLabel(imageMedia);
  imageMousePointer->setObjectName(QStringLiteral("imageMousePointer"));
  // The picture's fixed size is already in force: 120 by 85 puts the pointer at 84, 41, so it ends
  // 2 pixels short of the right edge and exactly on the bottom edge.
  imageMousePointer->setGeometry(imageMedia->width() - 36, imageMedia->height() - 44, 34, 44);
  pictures->addWidget(imageMedia);
  pictures->addStretch(1);
  demo->addLayout(pictures);
  demoImage->setText(QStringLiteral("Drop files and folders here to share them"));
  QFont hint = demoImage->font();
  // Scales the platform's own font instead of fixing a size: 10 points become 13.
  hint.setPointSizeF(hint.pointSizeF() * 1.3);
  demoImage->setFont(hint);
  demo->addWidget(demoImage);
  auto *browse = new QPushButton(QStringLiteral("Choose Files..."), demoView);
  browse->setObjectName(QStringLiteral("browseButton"));
  connect(browse, &QPushButton::clicked, this, &ShareFilesWindowController::ShowOpenPanel);
  demo->addWidget(browse, 0, Qt::AlignHCenter);
  demo->addStretch(1);
  layout->addWidget(demoView, 1);

  iAttachmentTable = new QScrollArea(this);
  iAttachmentTable->setObjectName(QStringLiteral("iAttachmentTable"));
  iAttachmentTable->setWidgetResizable(true);
  iAttachmentTable->setFrameShape(QFrame::NoFrame);
  iAttachmentTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rowsContainer_ = new QWidget;
  rowsContainer_->setObjectName(QStringLiteral("rows"));
  ui::holdGround(rowsContainer_, Qt::white); // the rows stand on white in both appearances
  rowsLayout_ = new QVBoxLayout(rowsContainer_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  // The stretch stays behind the rows, which are inserted by index before it, and so keeps a short
  // list at the top.
  rowsLayout_->addStretch(1);
  iAttachmentTable->setWidget(rowsContainer_);
  layout->addWidget(iAttachmentTable, 1);
  iAttachmentTable->hide();

  iBottomView = new QWidget(this);
  iBottomView->setObjectName(QStringLiteral("iBottomView"));
  auto *bottom = new QHBoxLayout(iBottomView);
  bottom->setContentsMargins(10, 6, 10, 8);
  addButton = new QPushButton(QStringLiteral("Add Files..."), iBottomView);
  addButton->setObjectName(QStringLiteral("addButton"));
  minimizeButton = new QPushButton(QStringLiteral("Minimize"), iBottomView);
  minimizeButton->setObjectName(QStringLiteral("minimizeButton"));
  copyLinksButton = new QPushButton(QStringLiteral("Copy all links"), iBottomView);
  copyLinksButton->setObjectName(QStringLiteral("copyLinksButton"));
  bottom->addWidget(addButton);
  bottom->addStretch(1);
  bottom->addWidget(minimizeButton);
  bottom->addWidget(copyLinksButton);
  connect(addButton, &QPushButton::clicked, this, &ShareFilesWindowController::ShowOpenPanel);
  connect(minimizeButton, &QPushButton::clicked, this, &ShareFilesWindowController::minimizeWindow);
  connect(copyLinksButton, &QPushButton::clicked, this, &ShareFilesWindowController::copylinks);
  layout->addWidget(iBottomView);
  // Hidden until queueFinished finds links to copy.
  copyLinksButton->hide();
  iBottomView->hide();

  // The overlay is in no layout, since it has to lie over the other views; resizeEvent and
  // showDropOverlay give it the window's size.
  dropOverlay_ = new QWidget(this);
  dropOverlay_->setObjectName(QStringLiteral("dropOverlay"));
  dropOverlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
  ui::holdGround(dropOverlay_, QColor(230, 230, 230, 235));
  auto *dropLabel = new QLabel(QStringLiteral("Drop it here"), dropOverlay_);
  QFont big = dropLabel->font();
  big.setPointSize(30);
  dropLabel->setFont(big);
  dropLabel->setAlignment(Qt::AlignCenter);
  (new QVBoxLayout(dropOverlay_))->addWidget(dropLabel);
  dropOverlay_->hide();

  // Also outside the layout and centred by hand, in resizeEvent and again each time it is shown.
  popOverView = new QLabel(QStringLiteral("Copied"), this);
  popOverView->setObjectName(QStringLiteral("popOverView"));
  popOverView->setAlignment(Qt::AlignCenter);
  popOverView->setFixedSize(110, 36);
  popOverView->setStyleSheet(QStringLiteral("background: rgb(232, 78, 19); color: white; "
                                            "border-radius: 6px; font-weight: bold;"));
  popOverView->hide();
}

// A pixmap keeps the colours it was drawn with, so both pictures are drawn anew whenever the
// appearance changes. An icon that comes back null leaves its label empty.
void ShareFilesWindowController::appearanceModeChanged() {
  const QImage media = FontManager::icon(FontName::imageShareImage(), ColorManager::colorMenuIcon(),
                                         QSizeF(100, 65));
  imageMedia->setPixmap(media.isNull() ? QPixmap() : QPixmap::fromImage(media));
  const QImage pointer = FontManager::
      fontAwesomeIconWithName_textColor_size_style_backgroundColor_borderWidth_borderColor(
          FontName::imageMousePointerSolid(), BrandColors::orange(), QSizeF(30, 40),
          FontSelection::ByStylePrefix, Qt::transparent, 2, Qt::white);
  imageMousePointer->setPixmap(pointer.isNull() ? QPixmap() : QPixmap::fromImage(pointer));
}

void ShareFilesWindowController::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  dropOverlay_->setGeometry(rect());
  // In a window of 560 by 420 the label of 110 by 36 lands at 225, 192.
  popOverView->move((width() - popOverView->width()) / 2, (height() - popOverView->height()) / 2);
}

// ----------------------------------------------------------------- queue

void ShareFilesWindowController::setQueue(std::unique_ptr<ShareUploadQueue> queue) {
  // The old rows go before their queue does, so that no entry of rows_ is left to be taken for a
  // row of the new queue.
  for (FileListView *row : rows_)
    delete row;
  rows_.clear();
  // Destroys the old queue, and its connections with it. The new one must not be null, because its
  // signals are connected right away.
  queue_ = std::move(queue);
  ShareUploadQueue *q = queue_.get();
  connect(q, &ShareUploadQueue::rowInserted, this, &ShareFilesWindowController::rowInserted);
  connect(q, &ShareUploadQueue::rowRemoved, this, &ShareFilesWindowController::rowRemoved);
  connect(q, &ShareUploadQueue::rowChanged, this, &ShareFilesWindowController::rowChanged);
  connect(q, &ShareUploadQueue::progressChanged, this,
          &ShareFilesWindowController::progressChanged);
  connect(q, &ShareUploadQueue::queueStarted, this, &ShareFilesWindowController::queueStarted);
  connect(q, &ShareUploadQueue::queueFinished, this, &ShareFilesWindowController::queueFinished);
  connect(q, &ShareUploadQueue::sessionLost, this, &ShareFilesWindowController::sessionLost);
  connect(q, &ShareUploadQueue::folderItemsLeftOut, this,
          [this](const QString &message) { FileAttacher::tellUser(message, this); });
  connect(q, &ShareUploadQueue::noInternet, this, [] {
    auto *provider = KorvelServiceProvider::sharedInstance();
    if (provider->hooks.showErrorAlert)
      provider->hooks.showErrorAlert(SharingTexts::noInternet());
  });
  // Back to the drop hint. The queue handed in should hold no rows yet, since a view is made only
  // for rows inserted from now on.
  showList(false);
  setWindowTitle(QString::fromLatin1(kTitle));
}

// Gives null for an index outside rows_, which lets the callers pass over a row that has no view.
FileListView *ShareFilesWindowController::rowView(int index) const {
  return index >= 0 && size_t(index) < rows_.size() ? rows_[size_t(index)] : nullptr;
}

void ShareFilesWindowController::rowInserted(int index) {
  auto *view = new FileListView(rowsContainer_);
  // The index must lie between 0 and rows_.size(). Later signals name a row by index alone, so the
  // view has to take the same place here as its row has in the queue.
  rows_.insert(rows_.begin() + index, view);
  rowsLayout_->insertWidget(index, view);
  // The row reports its id and the index is looked up at the click: an index captured here would
  // be wrong as soon as a row above it was removed.
  connect(view, &FileListView::removeRequested, this,
          [this](quint64 id) { queue_->remove(queue_->indexOf(id)); });
  connect(view, &FileListView::retryRequested, this,
          [this](quint64 id) { queue_->retry(queue_->indexOf(id)); });
  connect(view, &FileListView::linkCopied, this, &ShareFilesWindowController::showCopiedToaster);
  view->SetData(queue_->row(index));
  showList(true);
}

void ShareFilesWindowController::rowRemoved(int index) {
  if (FileListView *view = rowView(index)) {
    rows_.erase(rows_.begin() + index);
    // Deleted later, not now: the removal can start from this view's own removeRequested signal,
    // which is then still being emitted.
    view->deleteLater();
  }
  showList(!rows_.empty());
}

void ShareFilesWindowController::rowChanged(int index) {
  if (FileListView *view = rowView(index))
    view->SetData(queue_->row(index));
}

// The hint and the table share the same stretch in the layout, so exactly one of them is visible
// at a time. The bottom bar comes and goes with the table.
void ShareFilesWindowController::showList(bool hasRows) {
  demoView->setVisible(!hasRows);
  iAttachmentTable->setVisible(hasRows);
  iBottomView->setVisible(hasRows);
}

void ShareFilesWindowController::progressChanged() {
  // The title turns to the file count only while there is a current row; the minimized window is
  // refreshed in either case.
  if (queue_->currentIndex() >= 0)
    setWindowTitle(filesTitle(queue_->count()));
  iShareFileMinimizeWindow->showProgress(queue_->uploadsText(), queue_->sizeText(),
                                         queue_->overallFraction());
}

void ShareFilesWindowController::queueStarted() {
  iShareFileMinimizeWindow->startUpload();
  minimizeButton->show();
  // Links of an earlier run are not offered while a new one is under way; queueFinished brings the
  // button back.
  copyLinksButton->hide();
}

void ShareFilesWindowController::queueFinished() {
  minimizeButton->hide();
  // With no links this button stays hidden, and the one in the minimized window is disabled to
  // match.
  copyLinksButton->setVisible(!queue_->links().isEmpty());
  iShareFileMinimizeWindow->finishedUpload();
  iShareFileMinimizeWindow->iCopyButton->setEnabled(!queue_->links().isEmpty());
  setWindowTitle(filesTitle(queue_->count()));
}

void ShareFilesWindowController::sessionLost(const QString &message) {
  // The stored account no longer signs in: the user must sign in again.
  auto *provider = KorvelServiceProvider::sharedInstance();
  // A hook that is not set is passed over. The logout does not depend on the message: an empty one
  // only drops the alert.
  if (!message.isEmpty() && provider->hooks.showAlert)
    provider->hooks.showAlert(message);
  if (provider->hooks.logoutUser)
    provider->hooks.logoutUser();
}

// ---------------------------------------------------------------- attach

void ShareFilesWindowController::attachPaths(const QStringList &paths) {
  // The drop and the file panel both come here with paths. Texts that may be something else go
  // through shareFilesWithArray_fromHistoryWindow, which checks them first.
  showDropOverlay(false);
  FileAttacher::tellUser(queue_->attach(paths).message(), this);
}

void ShareFilesWindowController::shareFilesWithArray_fromHistoryWindow(const QStringList &paths,
                                                                       bool fromHistoryWindow) {
  // Remembered for finishClose, where it decides whether the closed window is kept with a fresh
  // queue or dismissed.
  fromHistory_ = fromHistoryWindow;
  QStringList local;
  AttachSkips notLocal;
  for (const QString &text : paths) {
    // Blank entries are dropped silently; other texts that give no local path are noted and
    // reported below.
    if (text.trimmed().isEmpty())
      continue;
    if (auto path = AttachmentRules::localPathFromHandedText(text))
      local << *path;
    else
      notLocal.add(text, AttachSkipReason::NotLocalFile);
  }
  showDropOverlay(false);
  const ShareAttachResult result = queue_->attach(local);
  // Skips found here come before the queue's own, so one web link and one file refused by the
  // queue make a single message. If there were too many files, only the queue's message is shown.
  AttachSkips all = notLocal;
  all.append(result.skips);
  FileAttacher::tellUser(result.tooMany ? result.message() : all.message(), this);
}

void ShareFilesWindowController::ShowOpenPanel() {
  // One panel at a time. The callback clears the flag on cancel as well, or the button would stay
  // dead afterwards.
  if (panelOpen_)
    return;
  panelOpen_ = true;
  platform::Presenters::FilePanelRequest request;
  request.kind = platform::Presenters::FilePanelRequest::Kind::Open;
  request.title = QStringLiteral("Choose files or folders to share");
  request.allowsMultipleSelection = true;
  request.canChooseFilesAndDirectories = true;
  request.parent = this;
  // The answer can come after the window is gone; the guarded pointer is null then.
  QPointer<ShareFilesWindowController> self(this);
  platform::Presenters::beginFilePanel(request,
                                       [self](const platform::Presenters::FilePanelResult &r) {
                                         if (!self)
                                           return;
                                         self->panelOpen_ = false;
                                         if (r.accepted)
                                           self->attachPaths(r.paths);
                                       });
}

// ------------------------------------------------------------------ drop

QStringList ShareFilesWindowController::acceptedDropPaths(const QMimeData *data) {
  // All or nothing: four local files and one web link give an empty list, not four paths. The drag
  // and drop handlers read an empty list as a refusal.
  if (!data || !data->hasUrls())
    return {};
  const QList<QUrl> urls = data->urls();
  // Too many files are refused here, while they are still being dragged, before the queue sees
  // them.
  if (urls.isEmpty() || urls.size() > ShareUploadQueue::kMaxFilesAtOnce)
    return {};
  QStringList paths;
  for (const QUrl &url : urls) {
    const auto path = AttachmentRules::localPathOfUrl(url);
    if (!path)
      return {}; // web links and files of other hosts are refused
    paths << *path;
  }
  return paths;
}

void ShareFilesWindowController::showDropOverlay(bool shown) {
  dropOverlay_->setGeometry(rect());
  dropOverlay_->setVisible(shown);
  // Raised each time, because the "Copied" label may have been raised above it in the meantime.
  if (shown)
    dropOverlay_->raise();
}

bool ShareFilesWindowController::isDropOverlayShown() const {
  return dropOverlay_->isVisible();
}

void ShareFilesWindowController::dragEnterEvent(QDragEnterEvent *event) {
  // Only copying is accepted, so a source that offers nothing but a move is refused and the files
  // stay where they are.
  if (acceptedDropPaths(event->mimeData()).isEmpty() ||
      !(event->possibleActions() & Qt::CopyAction)) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  showDropOverlay(true);
}

void ShareFilesWindowController::dragLeaveEvent(QDragLeaveEvent *event) {
  showDropOverlay(false);
  QWidget::dragLeaveEvent(event);
}

void ShareFilesWindowController::dropEvent(QDropEvent *event) {
  // Worked out again from the drop itself, since nothing is kept from dragEnterEvent. The overlay
  // goes away whether or not the drop is taken.
  const QStringList paths = acceptedDropPaths(event->mimeData());
  showDropOverlay(false);
  if (paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  attachPaths(paths);
}

// --------------------------------------------------------------- actions

void ShareFilesWindowController::copyLinkToClipboard() {
  // One link to a line, with no break after the last one.
  platform::Pasteboard::general().writeItems(
      {{QStringLiteral("text/plain"), queue_->links().join(QLatin1Char('\n')).toUtf8()}});
}

// The "Copied" label belongs to this window, which is hidden while minimized; the small window's
// signal is therefore tied to copyLinkToClipboard alone.
void ShareFilesWindowController::copylinks() {
  copyLinkToClipboard();
  showCopiedToaster();
}

void ShareFilesWindowController::showCopiedToaster() {
  popOverView->move((width() - popOverView->width()) / 2, (height() - popOverView->height()) / 2);
  popOverView->show();
  popOverView->raise();
  // The label is the timer's context, so nothing is called if it is deleted within the two
  // seconds.
  QTimer::singleShot(2000, popOverView, &QWidget::hide);
}

void ShareFilesWindowController::minimizeWindow() {
  // Hidden, not closed: no closeEvent runs and the queue goes on uploading.
  hide();
  if (QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Near the top right corner. QRect::right() is one less than the width for an area starting at
    // 0, so 1920 across and a window 300 wide give 1919 - 300 - 20 = 1599.
    iShareFileMinimizeWindow->move(area.right() - iShareFileMinimizeWindow->width() - 20,
                                   area.top() + 40);
  }
  iShareFileMinimizeWindow->show();
  iShareFileMinimizeWindow->raise();
  iShareFileMinimizeWindow->activateWindow();
}

// The way back from minimizeWindow; the rows were kept up to date while hidden, so nothing is
// rebuilt.
void ShareFilesWindowController::openDetailView() {
  iShareFileMinimizeWindow->hide();
  show();
  raise();
}

void ShareFilesWindowController::closeThisWindow() {
  close();
}

void ShareFilesWindowController::closeEvent(QCloseEvent *event) {
  // Asks only when an upload is running and the window is on screen. A minimized window, or a
  // close already confirmed, goes straight on to finishClose.
  if (queue_->isRunning() && !closeConfirmed_ && isVisible()) {
    event->ignore();
    if (askingToClose_)
      return;
    askingToClose_ = true;
    platform::Presenters::AlertRequest alert;
    alert.message =
        QStringLiteral("Closing this window will cancel uploading of the remaining files.");
    alert.buttons = {QStringLiteral("Ok"), QStringLiteral("Cancel")};
    alert.iconName = QStringLiteral("error_message");
    alert.title = QStringLiteral("Korvel");
    alert.parent = this;
    QPointer<ShareFilesWindowController> self(this);
    platform::Presenters::beginAlert(alert, [self](int code) {
      if (!self)
        return;
      self->askingToClose_ = false;
      // The buttons stand the other way round than in the compose window's alert: "Ok" is first
      // here, and any other answer leaves the upload running.
      if (code != platform::Presenters::kFirstButtonReturn)
        return; // Cancel: everything goes on
      // Has to be set before close(), which enters closeEvent again and would ask once more.
      self->closeConfirmed_ = true;
      self->close();
    });
    return;
  }
  event->accept();
  finishClose();
}

void ShareFilesWindowController::finishClose() {
  // Reset for a window that is kept, so that its next upload is asked about again.
  closeConfirmed_ = false;
  queue_->cancel(); // the transfer in flight stops with the window
  iShareFileMinimizeWindow->hide();
  if (fromHistory_) {
    // The gallery keeps this window: it starts empty next time.
    setQueue(std::make_unique<ShareUploadQueue>());
    return;
  }
  if (dismiss_ && !dismissed_) {
    // A second close must not run the handler again.
    dismissed_ = true;
    // Put off until closeEvent has returned, because the handler may release this window. The
    // guarded pointer covers a window deleted before the call comes round.
    platform::dispatchMainAsync([self = QPointer<ShareFilesWindowController>(this)] {
      if (self && self->dismiss_)
        self->dismiss_();
    });
  }
}
