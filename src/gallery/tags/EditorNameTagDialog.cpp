/*
 * Joins the rename-and-tag dialog to the editor. install() registers a function that finds or
 * makes a holder under the editor window and passes it the request. open() fills the dialog with
 * the uploaded record or with a suggested name, and the dialog calls back here when the user
 * saves. Share modes go to the request's own callback; edit mode sends a rename, a tag change or
 * both, and the answers come back as notifications that count pendingRequests_ down until the
 * dialog closes.
 */
#include "gallery/tags/EditorNameTagDialog.h"

#include "appcore/AppDelegate.h"
#include "gallery/GalleryAlerts.h"
#include "gallery/actions/FileOpener.h"
#include "output/NameTagRules.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceNames.h"

#include <QComboBox>
#include <QScreen>
#include <QWidget>

namespace {
const char kHolder[] = "korvelNameTagDialog";
} // namespace

void EditorNameTagDialog::install() {
  NameTagDialog::setOpener([](const NameTagDialog::Request &request) {
    QWidget *editor = request.parent;
    EditorNameTagDialog *holder =
        editor ? editor->findChild<EditorNameTagDialog *>(QString::fromLatin1(kHolder),
                                                          Qt::FindDirectChildrenOnly)
               : nullptr;
    if (!holder) {
      holder = new EditorNameTagDialog(editor);
      holder->setObjectName(QString::fromLatin1(kHolder));
    }
    holder->open(request);
  });
}

EditorNameTagDialog::EditorNameTagDialog(QWidget *editorWindow)
    : QObject(editorWindow), editorWindow_(editorWindow) {}

EditorNameTagDialog::~EditorNameTagDialog() {
  auto &center = platform::NotificationCenter::defaultCenter();
  // The observers capture this object, so they have to go before it does. The dialog is a child of
  // the editor window, and dialog_ is null if the window has already deleted it.
  for (auto token : std::as_const(observers_))
    center.removeObserver(token);
  delete dialog_.data();
}

QPoint EditorNameTagDialog::centredOn(const QRect &area, const QSize &dialog) {
  // For an area of 1920 by 1040 at (0, 40) and a dialog of 440 by 300, the offsets are 740 and
  // 370, which puts the corner at (740, 410).
  return area.topLeft() +
         QPoint((area.width() - dialog.width()) / 2, (area.height() - dialog.height()) / 2);
}

void EditorNameTagDialog::open(const NameTagDialog::Request &request) {
  request_ = request;
  if (!dialog_) {
    dialog_ = new RenameAndTagWindowController(editorWindow_);
    dialog_->setWindowFlag(Qt::Dialog, true);
    observeResults();
  }
  RenameAndTagWindowController *d = dialog_;
  d->setDelegate(this);
  // A reused dialog can still carry the busy cover of an earlier save.
  d->hideBusy();
  if (request.mode == NameTagDialog::EditUploaded) {
    auto *selected = dynamic_cast<GalleryFileRecord *>(request.fileRecord.get());
    if (!selected || !selected->record()) {
      GalleryAlerts::showError(tr("This capture has not been uploaded yet: there is no name or "
                                  "tags to edit."));
      return;
    }
    d->setFile(selected->record());
  } else {
    // setFile(nullptr) drops the tags and resets the name field, so setFileName() has to come
    // after it.
    d->setFile(nullptr);
    d->setFileName(request.defaultName);
  }
  d->setupEditorWithMode(int(request.mode));
  // The mode shows or hides rows, so the size has to be settled before the centring uses it.
  d->adjustSize();
  QScreen *screen = editorWindow_ ? editorWindow_->screen() : nullptr;
  if (screen)
    d->move(centredOn(screen->availableGeometry(), d->size()));
  d->show();
  d->raise();
  d->activateWindow();
}

bool EditorNameTagDialog::shouldSaveNameAndTags(const QString &name, const QString &tags) {
  // Without a callback nothing objects, and the dialog goes on to its own save call and closes.
  if (!request_.save)
    return true;
  QString extension;
  if (request_.mode == NameTagDialog::ShareAnimated && dialog_ && dialog_->popupSaveAS)
    extension =
        dialog_->popupSaveAS->currentIndex() == 0 ? QStringLiteral("mp4") : QStringLiteral("gif");
  // The editor's callback decides (and has told the user when it refuses);
  // the dialog's own save call that follows has nothing left to do.
  return request_.save(name, extension, tags);
}

void EditorNameTagDialog::updateNameAndTagOnly_file_tags(const QString &name,
                                                         const FilesPtr &record,
                                                         const QString &tags) {
  if (!record || !dialog_)
    return;
  if (const auto problem =
          NameTagRules::check(AppDelegate::getAppDelegate()->isReachable, name, tags)) {
    // The dialog put up its busy cover before calling here, so a refusal has to take it down for
    // the user to correct the entry.
    dialog_->hideBusy();
    GalleryAlerts::showError(*problem);
    return;
  }
  const QString newName = NameTagRules::newFileName(name, record->m_fileName);
  const bool renamed = newName != record->m_fileName;
  // Tags are compared as comma-joined text, so "a,b" against "b,a" counts as a change.
  const bool retagged = tags != record->m_tags;
  if (!renamed && !retagged) {
    dialog_->closeThisWindow();
    return;
  }
  auto *provider = KorvelServiceProvider::sharedInstance();
  const QString id = QString::number(record->m_fid);
  // The count is set before anything is sent, so that an early answer finds it right. With a new
  // name and new tags it starts at 2; the first success leaves 1 and the dialog open, the second
  // closes it.
  pendingRequests_ = int(renamed) + int(retagged);
  if (renamed)
    provider->updateFilenameWithId_andName(id, newName);
  if (retagged)
    provider->updateTagsWithId_andTags(id, tags);
}

void EditorNameTagDialog::observeResults() {
  auto &center = platform::NotificationCenter::defaultCenter();
  const auto on = [&](const char *name, bool success) {
    observers_ << center.addObserver(
        QString::fromLatin1(name), nullptr,
        [this, success](const platform::Notification &n) { answered(success, n.userInfo); }, this);
  };
  on(ServiceNames::kFileNameUpdated, true);
  on(ServiceNames::kFileTagsUpdated, true);
  on(ServiceNames::kFileNameUpdateError, false);
  on(ServiceNames::kFileTagsUpdateError, false);
}

void EditorNameTagDialog::answered(bool success, const QVariantMap &info) {
  // Results that arrive while the dialog is hidden or in a share mode are ignored.
  if (!dialog_ || !dialog_->isVisible() || dialog_->editingMode() != 0)
    return;
  if (!success) {
    pendingRequests_ = 0;
    dialog_->hideBusy();
    if (!info.contains(QStringLiteral("error_code")))
      GalleryAlerts::showError(info.value(QStringLiteral("message")).toString());
    return;
  }
  if (pendingRequests_ > 0)
    --pendingRequests_;
  if (pendingRequests_ == 0)
    dialog_->closeThisWindow();
}
