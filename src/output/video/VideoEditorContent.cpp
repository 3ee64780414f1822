/*
 * Connects an editor window to the video annotation mode for one movie. The constructor opens the
 * movie and wires the export's results back to the editor; after that the editor's calls are
 * passed on to the mode. mode_ is null when opening failed and again after cleanup(), so the
 * methods that use it test it first. On closing, prepareToClose() records whether the movie is
 * thrown away, and cleanup() uses that to decide whether the recording is deleted.
 */
#include "output/video/VideoEditorContent.h"

#include "editor/hooks/EditorDocumentAccess.h"
#include "editor/hooks/EditorOutputHooks.h"
#include "output/video/VideoAnnotationController.h"
#include "output/video/VideoAnnotationMode.h"
#include "output/video/VideoControlBar.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace output::video {

VideoEditorContent::VideoEditorContent(EditorDocumentAccess &editor,
                                       const EditorVideoContainers &containers)
    : editor_(editor), editorObject_(editor.editorObject()) {
  auto mode = std::make_unique<VideoAnnotationMode>();
  VideoAnnotationMode::Containers into;
  into.player = containers.playerArea;
  into.controls = containers.controlBar;
  into.list = containers.sidePanel;
  into.windowPlacesCanvas = true;
  // The exported movie goes on through the editor's output: its movie save
  // panel and its upload (which asked the upload's gates before the export
  // started); the video-site window is the mode's own.
  VideoExportHandoff handoff;
  // The callbacks hold a raw pointer to the editor access, so each one that uses it first checks
  // this guard, which turns null when the editor object is destroyed.
  QPointer<QObject> guard = editorObject_;
  EditorDocumentAccess *access = &editor_;
  handoff.showError = [guard, access](const QString &message) {
    if (guard)
      access->reportError(message);
  };
  handoff.opensavePanelForVideoWithUrl = [guard, access](const QUrl &movie) {
    if (guard)
      EditorOutputHooks::get().openSavePanelForMovie(*access, movie);
  };
  handoff.startUploadVideoWithUrl = [guard, access](const QUrl &movie,
                                                    const OutputUploadRequest &request) {
    if (guard)
      EditorOutputHooks::get().startUploadVideoWithUrl(*access, movie, request);
  };
  handoff.uploadGatesPass = [] { return true; };
  mode->setExportHandoff(handoff);
  // The saved state set here is what cleanup() later reads to decide whether a temporary recording
  // may go.
  mode->onSaved = [guard, access] {
    if (guard)
      access->setIsSaved(true);
  };
  // The mode is kept only when the movie opens; otherwise it is destroyed at the end of the
  // constructor. openError_ stays behind so that convertVideo() can give the same reason again.
  if (mode->open(editor.opening().movie, containers.canvas, into, &openError_)) {
    mode_ = std::move(mode);
  } else {
    editor_.reportError(
        QStringLiteral("The movie could not be opened. %1").arg(openError_).trimmed());
  }
}

// cleanup() returns at once when it has already run, so an earlier explicit call does no harm.
VideoEditorContent::~VideoEditorContent() {
  cleanup();
}

void VideoEditorContent::addGraphicsForVideo(SKTGraphicPtr graphic) {
  if (mode_)
    mode_->annotations()->addGraphicsForVideo(graphic);
}
void VideoEditorContent::deleteGraphicsForVideo(const SKTGraphicList &graphics) {
  if (mode_)
    mode_->annotations()->deleteGraphicsForVideo(graphics);
}
void VideoEditorContent::refreshGraphicsForVideo(const SKTGraphicList &graphics) {
  if (mode_)
    mode_->annotations()->refreshGraphicsForVideo(graphics);
}
void VideoEditorContent::mouseClickedGraphic() {
  if (mode_)
    mode_->annotations()->mouseClickedGraphic();
}
// While the colour panel is open, a selection is not passed on to the annotations.
void VideoEditorContent::graphicSelected(SKTGraphicPtr graphic, bool colourPanelOpen) {
  if (mode_ && !colourPanelOpen)
    mode_->annotations()->toolDidSelect(graphic);
}
void VideoEditorContent::showAnnotationForSpecificTime() {
  if (mode_)
    mode_->annotations()->showAnnotationForSpecificTime();
}
void VideoEditorContent::layoutChanged(const QRectF &movieRect) {
  if (mode_)
    mode_->layoutChanged(movieRect);
}
void VideoEditorContent::enableControls(bool enabled) {
  if (mode_ && mode_->controlBar())
    mode_->controlBar()->setEnabled(enabled);
}

void VideoEditorContent::convertVideo(VideoExportTarget target, const OutputUploadRequest &chosen) {
  if (!mode_) {
    editor_.reportError(
        QStringLiteral("The movie could not be opened. %1").arg(openError_).trimmed());
    return;
  }
  // The export is made from this editor's movie, whatever opens meanwhile.
  OutputUploadRequest request = chosen;
  if (request.source.isEmpty())
    request.source = mode_->movie();
  switch (target) {
  case VideoExportTarget::SaveLocally:
    mode_->saveVideoLocally(request);
    break;
  case VideoExportTarget::Upload:
    mode_->saveVideoOnline(request);
    break;
  case VideoExportTarget::VideoSite:
    mode_->uploadVideoToYoutube(request);
    break;
  }
}

void VideoEditorContent::prepareToClose(bool discard) {
  // Once set, the flag stays: a later call with discard false does not take the user's choice
  // back.
  discarded_ = discarded_ || discard;
  if (!mode_)
    return;
  if (mode_->player())
    mode_->player()->pause();
  mode_->annotations()->closeTimeEditor();
  // Only a discard removes the last exported file. Without it the export stays on disk.
  if (discard && mode_->exporter()) {
    const QUrl exported = mode_->exporter()->videoAnnotationUrl;
    if (exported.isLocalFile())
      QFile::remove(exported.toLocalFile());
  }
}

void VideoEditorContent::cleanup() {
  if (!mode_)
    return;
  // The address is read first because the mode that holds it is gone two lines later, and the file
  // is deleted only after that.
  const QUrl movie = mode_->movie();
  mode_->teardown();
  mode_.reset();
  // The user saved the movie or threw it away: a recording of ours in the
  // temporary folder is not needed any more. One not decided about stays.
  if ((discarded_ || editor_.isSaved()) && isOwnRecording(movie))
    QFile::remove(movie.toLocalFile());
}

// Three conditions must hold together: a local file, the program's name prefix, and a place
// directly in the private temporary folder. cleanup() deletes on this answer, so loosening a
// condition widens what can be deleted.
bool VideoEditorContent::isOwnRecording(const QUrl &movie) {
  if (!movie.isLocalFile())
    return false;
  const QFileInfo file(movie.toLocalFile());
  const QString folder = platform::Folders::privateTemp();
  // Canonical paths resolve symbolic links, so a folder reached through a link still matches. A
  // file in a subfolder does not.
  return !folder.isEmpty() && file.fileName().startsWith(QLatin1String("Korvel")) &&
         QDir(file.absolutePath()).canonicalPath() == QDir(folder).canonicalPath();
}

std::unique_ptr<EditorVideoContent>
OutputVideoHooks::makeVideoContent(EditorDocumentAccess &editor,
                                   const EditorVideoContainers &containers) {
  return std::make_unique<VideoEditorContent>(editor, containers);
}

} // namespace output::video
