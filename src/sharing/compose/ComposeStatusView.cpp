/*
 * Takes files from the panel, drops, pastes and the capture through one path, attachFiles, which
 * checks each file, stores its item and gives it a row that uploads it. The items are owned here
 * and the rows only point at them, so rows must go before items. Finished rows report their ids,
 * which are collected for the post, and each change of text or upload state is passed on as
 * contentChanged. The window grows with the first rows, after which the list scrolls.
 */
#include "sharing/compose/ComposeStatusView.h"

#include "platform/Folders.h"
#include "platform/Presenters.h"
#include "service/upload/AttachmentUploadManager.h"
#include "sharing/attach/AttachmentRules.h"
#include "sharing/attach/UploadTimeStamps.h"
#include "sharing/compose/ComposeAttachmentCell.h"
#include "ui/FixedGround.h"

#include <QDragEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// Also the point where the window stops growing: the list is at most 4 × 40 = 160 pixels high.
constexpr int kVisibleRows = 4;

// The local files of a drag or a paste; empty when it carries anything else.
QStringList localFiles(const QMimeData *data) {
  if (!data || !data->hasUrls())
    return {};
  QStringList paths;
  for (const QUrl &url : data->urls()) {
    const auto path = AttachmentRules::localPathOfUrl(url);
    // One URL that isn't a local file rejects the whole set, so a mixed drag or paste is never
    // attached in part.
    if (!path)
      return {};
    paths << *path;
  }
  return paths;
}

} // namespace

bool ComposeMessageEdit::canInsertFromMimeData(const QMimeData *source) const {
  return !localFiles(source).isEmpty() || QPlainTextEdit::canInsertFromMimeData(source);
}

void ComposeMessageEdit::insertFromMimeData(const QMimeData *source) {
  const QStringList files = localFiles(source);
  if (files.isEmpty()) {
    QPlainTextEdit::insertFromMimeData(source); // plain text goes into the message
    return;
  }
  Q_EMIT filesPasted(files);
}

ComposeStatusView::ComposeStatusView(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ComposeStatusView"));
  setAcceptDrops(true);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);

  iStatusView = new QWidget(this);
  iStatusView->setObjectName(QStringLiteral("iStatusView"));
  iStatusView->setStyleSheet(QStringLiteral(
      "#iStatusView { background: white; border: 1px solid lightgrey; border-radius: 5px; }"));
  ui::holdGround(iStatusView, Qt::white);
  iStatusMessage = new ComposeMessageEdit(iStatusView);
  iStatusMessage->setObjectName(QStringLiteral("iStatusMessage"));
  iStatusMessage->setFrameShape(QFrame::NoFrame);
  iStatusMessage->setPlaceholderText(QStringLiteral("Write something..."));
  auto *frame = new QVBoxLayout(iStatusView);
  frame->setContentsMargins(4, 4, 4, 4);
  frame->addWidget(iStatusMessage);
  layout->addWidget(iStatusView, 1);
  connect(iStatusMessage, &QPlainTextEdit::textChanged, this, &ComposeStatusView::contentChanged);
  connect(iStatusMessage, &ComposeMessageEdit::filesPasted, this, &ComposeStatusView::attachFiles);

  iTableView = new QScrollArea(this);
  iTableView->setObjectName(QStringLiteral("iTableView"));
  iTableView->setWidgetResizable(true);
  iTableView->setFrameShape(QFrame::NoFrame);
  iTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rowsContainer_ = new QWidget;
  rowsLayout_ = new QVBoxLayout(rowsContainer_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  rowsLayout_->addStretch(1);
  iTableView->setWidget(rowsContainer_);
  layout->addWidget(iTableView);
  iTableView->hide();
}

ComposeStatusView::~ComposeStatusView() {
  // An upload still running stops with the window; its file may be the
  // capture in the private folder that goes with it.
  for (auto &item : iAttachmentDataArray)
    if (item->iAttachmentPostingStatus == 0)
      AttachmentUploadManager::SharedInstance()->cancelUploadItem(item.get());
  // The rows are deleted by hand because the base class would delete them only after the members,
  // and so the items and the capture folder, were already gone. Deleting a child widget also takes
  // it off its parent, so it isn't deleted twice.
  for (ComposeAttachmentCell *row : rows_)
    delete row;
  rows_.clear();
}

QString ComposeStatusView::FeedMessageBody() const {
  return iStatusMessage->toPlainText();
}

bool ComposeStatusView::hasUploadsRunning() const {
  // A status of -1 counts as running here too, though the destructor cancels only status 0. This
  // keeps Share off for as long as an attachment's id may still be to come.
  for (const auto &item : iAttachmentDataArray)
    if (item->iAttachmentPostingStatus == 0 || item->iAttachmentPostingStatus == -1)
      return true;
  return false;
}

ComposeAttachmentCell *ComposeStatusView::row(int index) const {
  // The sign is tested before the cast, since a negative index would turn into a huge size_t.
  return index >= 0 && size_t(index) < rows_.size() ? rows_[size_t(index)] : nullptr;
}

void ComposeStatusView::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Showing the area again after it was hidden must not attach the capture a second time.
  if (std::exchange(shownOnce_, true))
    return;
  attachCapture();
}

void ComposeStatusView::attachCapture() {
  if (iAttachmentImage.isNull())
    return;
  // A folder of this window's own, private to the user, removed with it.
  captureFolder_ = std::make_unique<QTemporaryDir>(platform::Folders::privateTemp() +
                                                   QStringLiteral("/compose-XXXXXX"));
  // A failure here or in the steps below ends quietly: the window opens without the capture and no
  // message is shown.
  if (!captureFolder_->isValid())
    return;
  const QString path = captureFolder_->filePath(QStringLiteral("Capture.png"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    return;
  // Access is narrowed to the owner before any picture data is written.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (!iAttachmentImage.save(&file, "PNG"))
    return;
  // Closing flushes the buffered data, so attachFiles finds the complete PNG on disk.
  file.close();
  attachFiles({path});
}

void ComposeStatusView::AttachmentSelected() {
  // A second click while the panel is open does nothing. The flag is cleared in the callback
  // whether files were chosen or the panel was cancelled.
  if (iAttachmentPanelIsOpen)
    return;
  iAttachmentPanelIsOpen = true;
  platform::Presenters::FilePanelRequest request;
  request.kind = platform::Presenters::FilePanelRequest::Kind::Open;
  request.title = QStringLiteral("Attach files");
  request.allowsMultipleSelection = true;
  // The answer can come after this view is destroyed; the guarded pointer is then null and the
  // callback returns without touching it.
  QPointer<ComposeStatusView> self(this);
  platform::Presenters::beginFilePanel(request,
                                       [self](const platform::Presenters::FilePanelResult &r) {
                                         if (!self)
                                           return;
                                         self->iAttachmentPanelIsOpen = false;
                                         if (r.accepted)
                                           self->attachFiles(r.paths);
                                       });
}

void ComposeStatusView::attachFiles(const QStringList &paths) {
  AttachSkips skips;
  // A file that is left out doesn't stop the ones after it. Each accepted file is stored before
  // the next is checked, so a path given twice in one call is also caught as a duplicate.
  for (const QString &path : paths)
    if (auto skip = AttacheFileForString(path))
      skips.add(*skip);
  FileAttacher::tellUser(skips.message(), window());
}

std::optional<AttachSkip> ComposeStatusView::AttacheFileForString(const QString &path) {
  // Both sides go through comparablePath, so stored and new paths are compared in the same form.
  // The test comes before fromFile, so a duplicate is turned away without building an item.
  const QString comparable = AttachmentRules::comparablePath(path);
  for (const auto &item : iAttachmentDataArray)
    if (AttachmentRules::comparablePath(item->iFileStoragePath) == comparable)
      return AttachSkip{path, AttachSkipReason::Duplicate, {}};
  AttachOutcome outcome = FileAttacher::fromFile(path);
  if (!outcome)
    return outcome.skip;
  AddAttachment(std::move(outcome.item));
  return std::nullopt;
}

void ComposeStatusView::AddAttachment(std::unique_ptr<FileAttachmentWrapper> item) {
  item->iTimeStamp = UploadTimeStamps::next();
  // The raw pointer stays good after the move: the vector owns items through unique_ptr, so its
  // growth moves the pointers and not the items.
  FileAttachmentWrapper *raw = item.get();
  iAttachmentDataArray.push_back(std::move(item));
  auto *cell = new ComposeAttachmentCell(rowsContainer_);
  rows_.push_back(cell);
  // The layout ends in a stretch that keeps the rows at the top. With two rows present the new one
  // makes the size 3 and goes in at index 2, pushing the stretch to 3.
  rowsLayout_->insertWidget(int(rows_.size()) - 1, cell);
  // Connected before SetData, which starts the upload, so that no signal from the row is missed.
  connect(cell, &ComposeAttachmentCell::uploaded, this, &ComposeStatusView::UpdateAttachmentIDList);
  connect(cell, &ComposeAttachmentCell::stateChanged, this, &ComposeStatusView::contentChanged);
  UpdateWindowSizeAfterAdd(true);
  cell->SetData(raw); // starts its upload
}

void ComposeStatusView::UpdateAttachmentIDList(qint64 attachmentId) {
  // An id reported again is kept once, at its first place.
  if (!iAttachmentIDArray.contains(QVariant(attachmentId)))
    iAttachmentIDArray << QVariant(attachmentId);
  Q_EMIT contentChanged();
}

void ComposeStatusView::UpdateWindowSizeAfterAdd(bool grow) {
  iTableView->show();
  // One row gives a height of 40 and three give 120; from the fourth on it stays 160.
  const int rows = qMin<int>(int(rows_.size()), kVisibleRows);
  iTableView->setFixedHeight(qMax(rows, 1) * ComposeAttachmentCell::kRowHeight);
  QWidget *w = window();
  // Without an enclosing window, or past the fourth row, only the list changes.
  if (!w || w == this || rows_.size() > size_t(kVisibleRows))
    return;
  const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  // With 1040 pixels available the limit is 940: a window 900 high grows to 940, and at 940 it
  // stays as it is.
  const int limit = screen ? screen->availableGeometry().height() - 100 : 10000;
  if (w->height() < limit)
    w->resize(w->width(), w->height() + (grow ? 1 : -1) * ComposeAttachmentCell::kRowHeight);
}

void ComposeStatusView::dragEnterEvent(QDragEnterEvent *event) {
  if (localFiles(event->mimeData()).isEmpty() || !(event->possibleActions() & Qt::CopyAction)) {
    event->ignore();
    return;
  }
  // Copy is forced even if the source proposed a move, so the source isn't told to remove the
  // original files.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void ComposeStatusView::dropEvent(QDropEvent *event) {
  const QStringList files = localFiles(event->mimeData());
  if (files.isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  attachFiles(files);
}
