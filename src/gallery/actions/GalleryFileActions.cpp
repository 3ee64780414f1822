/*
 * Builds the right-click list for one gallery file and carries out the chosen entry. A right click
 * stores the record and its entries, the list reports the chosen text, and chooseEntry routes it
 * to an operation on that record. Deleting, renaming and retagging only send a request here. Their
 * outcome comes back through notifications, and the handlers then update the list, the selection,
 * the tag store and the open window. Uploads of type 5 take a separate path through the gallery's
 * video-site object.
 */
#include "gallery/actions/GalleryFileActions.h"

#include "appcore/AppDelegate.h"
#include "gallery/FileManager.h"
#include "gallery/GalleryAlerts.h"
#include "gallery/GalleryWindowController.h"
#include "gallery/LocalCopies.h"
#include "gallery/TagStore.h"
#include "gallery/actions/FileOpener.h"
#include "gallery/actions/GalleryPopups.h"
#include "output/NameTagRules.h"
#include "platform/NotificationCenter.h"
#include "platform/Presenters.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceNames.h"
#include "ui/ColorManager.h"
#include "ui/CustomAlertController.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace {

KorvelServiceProvider *provider() {
  return KorvelServiceProvider::sharedInstance();
}

} // namespace

// The two hooks get working defaults here and are public, so a caller can replace them after
// construction.
GalleryFileActions::GalleryFileActions(GalleryWindowController *gallery)
    : QObject(gallery), gallery_(gallery) {
  urlOpener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
  isReachable = [] { return AppDelegate::getAppDelegate()->isReachable; };
  observe();
}

// Both windows are held by QPointer, so one that is already gone reads as null and deleting it
// does nothing.
GalleryFileActions::~GalleryFileActions() {
  delete rename_.data();
  delete detail_.data();
}

// Connects the provider's answers to their handlers. A saved name and saved tags share one
// handler, and so do the two refusals, because the window reacts the same way to either.
void GalleryFileActions::observe() {
  auto &center = platform::NotificationCenter::defaultCenter();
  using namespace ServiceNames;
  center.addObserver(
      kFileDeleted, nullptr, [this](const platform::Notification &n) { fileDelete(n.userInfo); },
      this);
  center.addObserver(
      kFileNameUpdated, nullptr, [this](const platform::Notification &) { nameOrTagsSaved(); },
      this);
  center.addObserver(
      kFileTagsUpdated, nullptr, [this](const platform::Notification &) { nameOrTagsSaved(); },
      this);
  center.addObserver(
      kFileNameUpdateError, nullptr,
      [this](const platform::Notification &n) { nameOrTagsRefused(n.userInfo); }, this);
  center.addObserver(
      kFileTagsUpdateError, nullptr,
      [this](const platform::Notification &n) { nameOrTagsRefused(n.userInfo); }, this);
}

void GalleryFileActions::showTagErrorAlert(const QString &message) {
  GalleryAlerts::showError(message);
}

// ------------------------------------------------------------ right-click list

void GalleryFileActions::rightClickedOnHistoryFile(const FilesPtr &record,
                                                   const QRect &cellInWindow) {
  // A null record leaves the previous record and entries as they were.
  if (!record)
    return;
  rightClicked_ = record;
  // The selection count matters only for "Create GIF or Movie", which needs at least two selected
  // files.
  entries_ = rightClickEntries(*record, int(gallery_->selectedIds().size()));
  auto *list = new RightClickMenuView(entries_);
  connect(list, &RightClickMenuView::chosen, this, &GalleryFileActions::chooseEntry);
  auto *panel = new AttachedPanel(gallery_, list, ColorManager::colorGalleryTableBackground(),
                                  QColor(0, 0, 0, 60));
  // Half the list's height is taken off the cell's bottom, so the list is centred on that edge.
  // With 8 entries h is 28 * 8 + 40 = 264. A cell with right 500 and bottom 300 then gives the
  // point (410, 168).
  const int h = RightClickMenuView::sizeFor(int(entries_.size())).height();
  gallery_->showAttachedPanel(
      panel, QPoint(cellInWindow.right() - 100 + 10, cellInWindow.bottom() - h / 2));
}

// Runs the operation whose text equals the entry. The texts must match those of rightClickEntries
// exactly, including the blank at the end of "Get Link or Embed Code " and "Download ". An unknown
// text does nothing.
void GalleryFileActions::chooseEntry(const QString &entry) {
  gallery_->hideTagsViewer();
  // A local copy of the pointer keeps this choice on its record even if rightClicked_ is set again
  // meanwhile.
  const FilesPtr r = rightClicked_;
  if (!r)
    return;
  // Type 5 shares the texts "Delete" and "Copy Link to Clipboard" with the other files, but its
  // "Delete" must go to the video site. This branch therefore returns before the general chain.
  if (r->m_docType == 5) {
    if (entry == QLatin1String("Play"))
      playYoutubeVideo(r);
    else if (entry == QLatin1String("Copy Link to Clipboard"))
      copyLinkClicked(r);
    else if (entry == QLatin1String("Change basic info"))
      showYoutubeVideoDetailWindow(r);
    else if (entry == QLatin1String("Delete"))
      deleteYoutubeVideoClicked(r);
    return;
  }
  // "Delete" is tested before isVirus so that a flagged file can still be removed. Every other
  // entry is refused for such a file, whatever list the text came from.
  if (entry == QLatin1String("Delete"))
    deleteClicked(r);
  else if (r->isVirus)
    return;
  else if (entry == QLatin1String("Create GIF or Movie"))
    gallery_->openInCreateGIForMovieMode();
  else if (entry == QLatin1String("Edit Image") || entry == QLatin1String("Edit Video"))
    gallery_->opener()->openInEditMode(r);
  else if (entry == QLatin1String("Edit Name and Tags"))
    showRenameAndTagsWindow(r, 0);
  else if (entry == QLatin1String("Open in Web"))
    openInWebClicked(r);
  else if (entry == QLatin1String("Copy Link to Clipboard"))
    copyLinkClicked(r);
  else if (entry == QLatin1String("Get Link or Embed Code "))
    getEmbedCode(r);
  else if (entry == QLatin1String("Download "))
    gallery_->opener()->downloadFile(r);
}

// ------------------------------------------------------------------ links

void GalleryFileActions::openInWebClicked(const FilesPtr &record) {
  const QUrl url = LocalCopies::openableWebUrl(record->m_publicUrl);
  if (url.isValid() && urlOpener)
    urlOpener(url);
}

void GalleryFileActions::playYoutubeVideo(const FilesPtr &record) {
  const QUrl url = LocalCopies::openableWebUrl(record->m_publicUrl);
  // The tests run left to right, so the opener is called only with a valid address, and a missing
  // opener ends in the log line too.
  if (!url.isValid() || !urlOpener || !urlOpener(url))
    qInfo("Can't open url : %s", qPrintable(record->m_publicUrl));
}

void GalleryFileActions::copyLinkClicked(const FilesPtr &record) {
  QGuiApplication::clipboard()->setText(record->m_publicUrl);
  gallery_->showPopover(tr("Link copied to pasteboard."));
}

void GalleryFileActions::getEmbedCode(const FilesPtr &record) {
  // The window has to be registered with the hub before it is asked for; otherwise the user gets
  // an alert and nothing is opened.
  if (!WindowHub::shared().isRegistered(HubWindow::GetLink)) {
    GalleryAlerts::notAvailable(tr("The link and embed-code window"));
    return;
  }
  AppDelegate::getAppDelegate()->showGetLinkWindowWithDictionary_fromUploadWindow(
      {{"publicUrl", record->m_publicUrl},
       {"STORAGE_URL", record->m_storageUrl},
       {"doc_type", record->m_docType}},
      false);
}

// ------------------------------------------------------------------ delete

void GalleryFileActions::confirmDelete(std::function<void()> then) {
  auto *alert = new CustomAlertController(gallery_);
  alert_ = alert;
  alert->beginSheetModalForWindow(gallery_, [alert, then = std::move(then)](int code) {
    // The alert goes away for every answer, and deleteLater puts that off until control is back in
    // the event loop, so it is not destroyed inside its own callback.
    alert->deleteLater();
    if (code == CustomAlertController::Confirmed)
      then();
  });
}

void GalleryFileActions::deleteClicked(const FilesPtr &record) {
  confirmDelete([this, record] {
    gallery_->popOverLabel->setText(tr("Deleting File..."));
    gallery_->startRequest(tr("Deleting File..."));
    // The record is stored before the request is sent, so that fileDelete finds it however soon
    // the answer comes.
    deleting_.insert(record->m_fid, record);
    provider()->deleteUploadWithId_andIndexPath(QString::number(record->m_fid), QVariant());
  });
}

// Handles the answer to a delete. The busy state ends first, for success and failure alike; the
// list, tags and selection change only on success.
void GalleryFileActions::fileDelete(const QVariantMap &info) {
  gallery_->stopRequest();
  bool ok = false;
  const qint64 id = info.value("UploadID").toLongLong(&ok);
  // take also drops the entry when the delete failed, and a new attempt stores the record again.
  // It yields null for an id that was not put in deleting_, and then the file leaves the list but
  // the tag store stays as it is.
  const FilesPtr record = ok ? deleting_.take(id) : nullptr;
  if (!ok || !info.value("success").toBool())
    return; // the provider told the user why; the file is still there
  FileManager *files = gallery_->fileManager();
  files->removeFileWithId(id);
  // The file's tags leave the store only when no other file carries them.
  if (record) {
    // If the file had tags a and b and another file still carries a, only b is collected and
    // removed.
    QStringList unused;
    for (const QString &tag : TagStore::split(record->m_tags))
      if (!files->isTagUsedByOtherFile(tag, id))
        unused << tag;
    TagStore::removeTags(unused);
  }
  gallery_->removeFileFromSelection(id);
  gallery_->listUpdated();
}

// ------------------------------------------------------------ name and tags

void GalleryFileActions::showRenameAndTagsWindow(const FilesPtr &record, int mode) {
  // The window is made once and reused. The QPointer turns null if it was destroyed, and then a
  // new one is made.
  if (!rename_) {
    rename_ = new RenameAndTagWindowController(gallery_);
    rename_->setWindowFlag(Qt::Dialog, true);
  }
  if (QScreen *screen = gallery_->screen()) {
    const QRect s = screen->availableGeometry();
    // Half the window's size is taken off the centre of the usable area. For a 400 x 300 window on
    // a 1920 x 1040 area at the origin, the centre (959, 519) gives (759, 369).
    rename_->move(s.center() - QPoint(rename_->width() / 2, rename_->height() / 2));
  }
  // An earlier save may have left the reused window busy, so that state is cleared before the next
  // file is shown.
  rename_->hideBusy();
  rename_->setFile(record);
  rename_->setupEditorWithMode(mode);
  rename_->setDelegate(this);
  rename_->show();
  rename_->raise();
  rename_->activateWindow();
}

// Called by the window when the user saves. The input is checked first, then only what changed is
// sent; the window stays open until an answer arrives.
void GalleryFileActions::updateNameAndTagOnly_file_tags(const QString &name, const FilesPtr &record,
                                                        const QString &tags) {
  if (!record)
    return;
  // An unset isReachable counts as reachable. On a problem the window only stops being busy, so
  // the typed text can be corrected.
  if (const auto problem = NameTagRules::check(!isReachable || isReachable(), name, tags)) {
    if (rename_)
      rename_->hideBusy();
    showTagErrorAlert(*problem);
    return;
  }
  const QString newName = NameTagRules::newFileName(name, record->m_fileName);
  const bool renamed = newName != record->m_fileName;
  // A record that came without any tags text has its (empty) tags saved too.
  const bool retagged = tags != record->m_tags || record->m_tags.isNull();
  // With nothing to send no notification would follow to close the window, so it is closed here.
  if (!renamed && !retagged) {
    if (rename_)
      rename_->closeThisWindow();
    return;
  }
  // Name and tags are saved by separate requests, each with its own answer.
  const QString id = QString::number(record->m_fid);
  if (renamed)
    provider()->updateFilenameWithId_andName(id, newName);
  if (retagged)
    provider()->updateTagsWithId_andTags(id, tags);
}

void GalleryFileActions::nameOrTagsSaved() {
  if (rename_)
    rename_->closeThisWindow();
  gallery_->refreshList();
}

// The window stays open after a refusal, so the user can change the text and save again.
void GalleryFileActions::nameOrTagsRefused(const QVariantMap &info) {
  if (rename_)
    rename_->hideBusy();
  // A failure with an error code was reported by the provider's own alert;
  // only the server's refusal with its message is shown here.
  if (!info.contains("error_code"))
    showTagErrorAlert(info.value("message").toString());
}

// ------------------------------------------------------------------ video site

void GalleryFileActions::showYoutubeVideoDetailWindow(const FilesPtr &record) {
  if (!detail_)
    detail_ = new YoutubeVideoDetailWindowController(nullptr, gallery_->videoSite());
  if (QScreen *screen = gallery_->screen()) {
    const QRect s = screen->availableGeometry();
    detail_->move(s.center() - QPoint(detail_->width() / 2, detail_->height() / 2));
  }
  detail_->show();
  detail_->raise();
  detail_->activateWindow();
  detail_->setFileObj(record);
  detail_->setDelegate(this);
}

// The title is not needed; the call itself means that the details were saved and the window can
// go.
void GalleryFileActions::youtubeUpdateVideoDetailsCompletedWithStatus(const QString &) {
  if (detail_) {
    detail_->hide();
    detail_->close();
  }
}

void GalleryFileActions::deleteYoutubeVideoClicked(const FilesPtr &record) {
  confirmDelete([this, record] {
    gallery_->popOverLabel->setText(tr("Deleting File..."));
    // The detail window is built on the same video-site object, so the gallery is made its
    // delegate right before the request. The answer goes to the gallery and not through
    // fileDelete, so nothing is put in deleting_.
    gallery_->videoSite()->setDelegate(gallery_);
    gallery_->videoSite()->deleteYoutubeUploadVideoWithId(record->m_youtube_video_id);
  });
}
