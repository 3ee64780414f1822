/*
 * Opens gallery records in the editor that suits their kind, downloading them first when no local
 * copy exists. Each request ends in openLocalCopy or startDownload, and the After value carried
 * through the download decides what finished does with the file. running_ holds the downloads in
 * progress by file id, and signals report their progress and end. What happens outside, such as
 * editors, folder display and error messages, goes through hooks that can be replaced.
 */
#include "gallery/actions/FileOpener.h"

#include "appcore/AppDelegate.h"
#include "drawing/ImageUtilities.h"
#include "gallery/GalleryAlerts.h"
#include "gallery/LocalCopies.h"
#include "service/KorvelServiceProvider.h"
#include "service/upload/AttachmentDownloader.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QImageReader>

namespace {

// Hears one download out for the opener.
class DownloadTask : public QObject, public AttachmentDownloaderDelegate {
public:
  DownloadTask(QObject *parent, std::function<void(int)> progress,
               std::function<void(bool, const QString &)> done)
      : QObject(parent), progress_(std::move(progress)), done_(std::move(done)) {}
  // Rounds to the nearest whole percent: 41.6 becomes 42.
  void updateDownloadProgress(float percent) override { progress_(int(percent + 0.5f)); }
  void didFinishDownload() override { end(true, {}); }
  void didDownloadFailed(const QString &reason) override { end(false, reason); }

private:
  // Success and failure both end here, and ended_ lets only the first one through, so done_ runs
  // once. deleteLater is used because the downloader may still be inside its call to this object.
  void end(bool ok, const QString &reason) {
    if (ended_)
      return;
    ended_ = true;
    done_(ok, reason);
    deleteLater();
  }
  std::function<void(int)> progress_;
  std::function<void(bool, const QString &)> done_;
  bool ended_ = false;
};

// Without capture commands the user is told that the feature is not available, and the calling
// hook returns false without opening anything.
bool editorAvailable(const QString &what) {
  if (AppDelegate::getAppDelegate()->captureCommands())
    return true;
  GalleryAlerts::notAvailable(what);
  return false;
}

// The record goes with the editor it opens.
AppDelegate::FileRecord editing(const FilesPtr &record) {
  return std::make_shared<GalleryFileRecord>(record);
}

} // namespace

// Fills in the default hooks. The three open hooks return whether an editor was opened, and
// openLocalCopy passes that on.
FileOpener::FileOpener(QObject *parent) : QObject(parent) {
  hooks.openImage = [](const QImage &image, const FilesPtr &record) {
    if (!editorAvailable(tr("Opening files in the editor")))
      return false;
    AppDelegate::getAppDelegate()->openCanvasForImage(image, editing(record));
    return true;
  };
  hooks.openGif = [](const QVariantMap &frames, const FilesPtr &record) {
    if (!editorAvailable(tr("Opening GIFs in the editor")))
      return false;
    AppDelegate::getAppDelegate()->openCanvasForGifFramesData(frames, editing(record));
    return true;
  };
  hooks.openMovie = [](const QUrl &movie, const FilesPtr &record) {
    if (!editorAvailable(tr("Opening movies in the editor")))
      return false;
    AppDelegate::getAppDelegate()->openRecordingCanvasWithVideoUrl(movie, editing(record));
    return true;
  };
  hooks.reveal = [](const QString &path) {
    // Opens the folder that holds the file; the file itself is not selected.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
  };
  hooks.showError = &GalleryAlerts::showError;
}

void FileOpener::error(const QString &message) const {
  if (hooks.showError)
    hooks.showError(message);
}

// The kind comes from the record's name, not from the path or the contents. The result is true
// only when a hook reports success; an unset hook gives false.
bool FileOpener::openLocalCopy(const QString &path, const FilesPtr &record) {
  switch (LocalCopies::kindOf(record->m_fileName)) {
  case LocalCopies::Kind::Gif: {
    const NSImage::GifFrames frames = NSImage::framesDictionaryWithAnimatedGIFURL(path);
    if (frames.images.isEmpty()) {
      error(tr("The GIF \"%1\" could not be read.").arg(record->m_fileName));
      return false;
    }
    return hooks.openGif && hooks.openGif(frames.toDictionary(), record);
  }
  case LocalCopies::Kind::Image: {
    QImageReader reader(path);
    // Applies the rotation stored in the file, so the editor gets the picture upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
      error(tr("The image \"%1\" could not be read.").arg(record->m_fileName));
      return false;
    }
    return hooks.openImage && hooks.openImage(image, record);
  }
  case LocalCopies::Kind::Movie:
    return hooks.openMovie && hooks.openMovie(QUrl::fromLocalFile(path), record);
  case LocalCopies::Kind::Other:
    break;
  }
  return false;
}

void FileOpener::openInEditMode(const FilesPtr &record) {
  if (!record || LocalCopies::kindOf(record->m_fileName) == LocalCopies::Kind::Other)
    return;
  // A copy on disk is opened directly, without using the network.
  const QString local = LocalCopies::existingCopy(*record);
  if (!local.isEmpty())
    openLocalCopy(local, record);
  else
    startDownload(record, After::Open);
}

void FileOpener::downloadFile(const FilesPtr &record) {
  if (record)
    startDownload(record, After::Reveal);
}

// Fetches a still image ahead of use and opens nothing afterwards. A failed download is still
// reported through the error hook.
void FileOpener::downloadFileIfNotAvailable(const FilesPtr &record) {
  if (!record || !LocalCopies::isStillImage(record->m_fileName))
    return;
  if (LocalCopies::existingCopy(*record).isEmpty())
    startDownload(record, After::Nothing);
}

void FileOpener::startDownload(const FilesPtr &record, After after) {
  // One download per file id: a second request during the first is dropped, and the first one's
  // After value stays in force.
  if (running_.contains(record->m_fid))
    return;
  const QUrl url = LocalCopies::downloadUrl(*record);
  const QString destination = LocalCopies::downloadedCopyPath(*record);
  // downloadUrl can also return a plain http link, so the scheme is tested here before anything is
  // fetched.
  if (!url.isValid() || url.scheme() != QLatin1String("https") || destination.isEmpty()) {
    error(tr("\"%1\" cannot be downloaded: the service gave no usable link for it.")
              .arg(record->m_fileName));
    return;
  }
  const qint64 id = record->m_fid;
  // The task is a child of the opener, so its callbacks cannot outlive the object they capture.
  // The second callback also holds the record, keeping it alive until the download ends.
  auto *task = new DownloadTask(
      this, [this, id](int percent) { emit downloadProgress(id, percent); },
      [this, record, after](bool ok, const QString &reason) {
        finished(record, after, ok, reason);
      });
  // Registered before the downloader is created: if a failure were reported straight away,
  // finished would find the entry and remove it, instead of leaving one behind that blocks later
  // requests.
  running_.insert(id, task);
  emit downloadProgress(id, 0);
  new AttachmentDownloader(id, url, double(record->m_fileSize), record->m_fileName,
                           KorvelServiceProvider::sharedInstance()->GetDefaultDownloadPath(), task);
}

void FileOpener::finished(const FilesPtr &record, After after, bool ok, const QString &reason) {
  // The entry goes first, so a slot connected to the signals below can start the same file again.
  // A progress of -1 marks the end, where 0 marked the start.
  running_.remove(record->m_fid);
  emit downloadProgress(record->m_fid, -1);
  emit downloadFinished(record->m_fid, ok);
  if (!ok) {
    if (reason.isEmpty())
      error(tr("\"%1\" could not be downloaded. Please try again.").arg(record->m_fileName));
    else
      error(tr("\"%1\" could not be downloaded. %2").arg(record->m_fileName, reason));
    return;
  }
  // Worked out again from the record, giving the destination that startDownload checked. Only a
  // file really present there is opened or revealed.
  const QString path = LocalCopies::downloadedCopyPath(*record);
  if (path.isEmpty() || !QFileInfo(path).isFile())
    return;
  if (after == After::Open)
    openLocalCopy(path, record);
  else if (after == After::Reveal && hooks.reveal)
    hooks.reveal(path);
}
