/*
 * Supplies the standard destinations for an exported movie: a save panel with a file copy, the
 * upload road, and the video-site window. Saving and uploading report success through onSaved,
 * which is copied when the action starts, so it has to be set before then. The exported file
 * itself is only read here, never moved or deleted.
 */
#include "output/video/VideoOutputDefaults.h"

#include "appcore/VideoSiteHandoff.h"
#include "output/UploadRoad.h"
#include "platform/Folders.h"
#include "platform/Presenters.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace output::video {

VideoOutputDefaults::VideoOutputDefaults(QWidget *window, ErrorFn showError)
    : window_(window), showError_(std::move(showError)) {}

VideoOutputDefaults::~VideoOutputDefaults() = default;

QString VideoOutputDefaults::withMovieExtension(const QString &path) {
  // "clip" becomes "clip.mp4", while "clip.mov" stays as it is.
  return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".mp4") : path;
}

bool VideoOutputDefaults::copyMovie(const QString &from, const QString &to, QString *error) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) {
    if (error)
      *error = QStringLiteral("The video could not be read.");
    return false;
  }
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
  // copy leaves an existing movie there untouched.
  QSaveFile out(to);
  if (!out.open(QIODevice::WriteOnly)) {
    if (error)
      *error = QStringLiteral("The video could not be saved there.");
    return false;
  }
  QByteArray chunk;
  // Copied in pieces of 1 MiB, so a long movie is not held in memory whole.
  while (!(chunk = in.read(1 << 20)).isEmpty())
    if (out.write(chunk) != chunk.size()) {
      // After cancelWriting(), commit() returns false, so a failed write ends in the same error
      // message below.
      out.cancelWriting();
      break;
    }
  // An empty read means either the end of the file or a read error. Without this test a movie cut
  // short would be committed as complete.
  if (in.error() != QFile::NoError)
    out.cancelWriting();
  if (!out.commit()) {
    if (error)
      *error = QStringLiteral("The video could not be saved there.");
    return false;
  }
  return true;
}

void VideoOutputDefaults::opensavePanelForVideoWithUrl(const QUrl &movie) {
  platform::Presenters::FilePanelRequest request;
  request.kind = platform::Presenters::FilePanelRequest::Kind::Save;
  request.title = QStringLiteral("Save Video");
  request.directory = platform::Folders::documents();
  request.nameFilters = {QStringLiteral("MPEG-4 movie (*.mp4)")};
  request.parent = window_;
  const QString source = movie.toLocalFile();
  // The exported movie's own name is proposed.
  request.fileName = withMovieExtension(QFileInfo(source).completeBaseName());
  request.defaultSuffix = QStringLiteral("mp4");
  request.targetPath = [](const QString &chosen, const QString &) {
    return withMovieExtension(chosen);
  };
  // The panel's answer may come after this object is gone, so the callback takes copies and does
  // not capture this.
  const ErrorFn showError = showError_;
  const std::function<void()> saved = onSaved;
  platform::Presenters::beginFilePanel(
      request, [source, showError, saved](const platform::Presenters::FilePanelResult &result) {
        // A cancelled panel is not an error: nothing is shown and onSaved is not called.
        if (!result.accepted || result.path().isEmpty())
          return;
        QString error;
        if (copyMovie(source, result.path(), &error)) {
          if (saved)
            saved();
        } else if (showError) {
          showError(error);
        }
      });
}

bool VideoOutputDefaults::uploadGatesPass() {
  return UploadRoad::get().passGates(window_);
}

void VideoOutputDefaults::startUploadVideoWithUrl(const QUrl &movie,
                                                  const OutputUploadRequest &request) {
  UploadRequestInfo info;
  info.request = request;
  const std::function<void()> saved = onSaved;
  // Only a finished upload counts as saved; a failed one leaves the editor's state alone.
  info.finished = [saved](bool uploaded) {
    if (uploaded && saved)
      saved();
  };
  // The road tells the user when the upload cannot start; the exported
  // file stays in the export folder either way.
  UploadRoad::get().uploadFile(movie.toLocalFile(), info, window_);
}

void VideoOutputDefaults::showYoutubeUploadWindowWithVideoUrl(const QUrl &movie) {
  VideoSiteHandoff *handoff = VideoSiteHandoff::installed();
  if (!handoff) {
    if (showError_)
      showError_(QStringLiteral("Uploading to YouTube is not available yet."));
    return;
  }
  // The window is made on first use and used again for later exports, with a new name and file
  // each time.
  if (!youtubeWindow_)
    youtubeWindow_ = handoff->makeUploadWindow(window_);
  if (!youtubeWindow_)
    return;
  // The time is written with hyphens because colons are not allowed in file names on every
  // platform.
  const QString title =
      QStringLiteral("%1_%2.mp4")
          .arg(platform::Folders::bundleName(),
               QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy-HH-mm-ss")));
  youtubeWindow_->setFileName(title);
  youtubeWindow_->setFileUploadUrl(movie);
  if (QWidget *w = youtubeWindow_->window()) {
    w->show();
    w->raise();
    w->activateWindow();
  }
}

} // namespace output::video
