/*
 * Carries out the editor's output commands. Where a command depends on the editor's mode, image
 * work goes to ImageOutputActions with a context from contextFor, video work to the video
 * content's convertVideo, and GIF work to the maker content. A movie upload takes two steps:
 * uploadMovieOf starts the export, and startUploadVideoWithUrl later sends the file it produced.
 * Closures that run later are guarded against an editor that has closed meanwhile.
 */
#include "output/EditorOutput.h"

#include "appcore/AppDelegate.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "editor/hooks/EditorDocumentAccess.h"
#include "editor/hooks/EditorMakerHooks.h"
#include "editor/hooks/EditorVideoHooks.h"
#include "output/ImageOutputActions.h"
#include "output/NameTagDialog.h"
#include "output/NameTagRules.h"
#include "output/UploadRoad.h"
#include "output/image/DragOut.h"
#include "output/image/ImageFiles.h"
#include "platform/Presenters.h"
#include "service/ServiceNames.h"
#include "ui/ErrorAlert.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

AppDelegate *app() {
  return AppDelegate::getAppDelegate();
}

// The static is built on the first call, so setMakerQuickSave does not depend on the start-up
// order of globals. Until it is set it is an empty function, which the two save-as commands test
// before calling.
EditorOutput::MakerQuickSave &makerQuickSave() {
  static EditorOutput::MakerQuickSave save;
  return save;
}

// Calls fn with the editor while it is still open.
template <typename Fn> auto guarded(EditorDocumentAccess &editor, Fn fn) {
  // A plain EditorDocumentAccess pointer cannot tell that the editor is gone. The QPointer turns
  // null when the object is destroyed, so it is tested before e is used; this needs both to end
  // together.
  QPointer<QObject> alive = editor.editorObject();
  EditorDocumentAccess *e = &editor;
  return [alive, e, fn](auto &&...args) {
    if (alive)
      fn(*e, std::forward<decltype(args)>(args)...);
  };
}

} // namespace

void EditorOutput::setMakerQuickSave(MakerQuickSave save) {
  makerQuickSave() = std::move(save);
}

// The closures capture the guard and the pointer by value, so the context can be copied and kept
// by a panel or an upload beyond this call.
OutputContext EditorOutput::contextFor(EditorDocumentAccess &editor) {
  OutputContext c;
  QPointer<QObject> alive = editor.editorObject();
  EditorDocumentAccess *e = &editor;
  c.editor = alive;
  c.window = editor.editorWindow();
  // The null image of a closed editor is what copyToClipboard and print test for, so they end in a
  // message instead of using it.
  c.flatten = [alive, e] { return alive ? e->imageRepresentation() : QImage(); };
  c.zoomToDefault = [alive, e] {
    if (alive)
      e->zoomCanvasScrollViewToDefault();
  };
  c.setSaved = [alive, e](bool saved) {
    if (alive)
      e->setIsSaved(saved);
  };
  c.isFullScreen = [alive, e] { return alive && e->isFullScreen(); };
  // A failure can arrive after the editor has closed; the message then goes to a separate alert,
  // so it is not lost.
  c.reportError = [alive, e](const QString &message) {
    if (alive)
      e->reportError(message);
    else
      ui::showErrorAlert(message);
  };
  c.clearAll = [alive, e] {
    if (alive && e->graphicView())
      e->graphicView()->clearAll();
  };
  return c;
}

void EditorOutput::saveLocally(EditorDocumentAccess &editor) {
  // The gallery is dismissed here for video and GIF only, because ImageOutputActions::saveLocally
  // does it for images. Without video or maker content nothing is exported.
  switch (editor.mode()) {
  case EditorMode::Video:
    app()->dismissGalleryWindow();
    if (EditorVideoContent *video = editor.videoContent())
      video->convertVideo(VideoExportTarget::SaveLocally, OutputUploadRequest());
    return;
  case EditorMode::Gif:
    app()->dismissGalleryWindow();
    if (EditorMakerContent *maker = editor.makerContent())
      maker->openSavePanelForGifOrMovie();
    return;
  case EditorMode::Image:
    ImageOutputActions::saveLocally(contextFor(editor));
    return;
  }
}

void EditorOutput::copyToClipboard(EditorDocumentAccess &editor) {
  ImageOutputActions::copyToClipboard(contextFor(editor));
}

void EditorOutput::print(EditorDocumentAccess &editor) {
  ImageOutputActions::print(contextFor(editor));
}

void EditorOutput::emailAttachment(EditorDocumentAccess &editor) {
  ImageOutputActions::emailAttachment(contextFor(editor));
}

void EditorOutput::sendLink(EditorDocumentAccess &editor) {
  if (editor.mode() != EditorMode::Video) {
    ImageOutputActions::sendLink(contextFor(editor));
    return;
  }
  app()->dismissGalleryWindow();
  if (!ImageOutputActions::isReachable()) {
    ui::showErrorAlert(NameTagRules::noInternetMessage());
    return;
  }
  OutputUploadRequest request;
  request.sendLink = true;
  uploadMovieOf(editor, request);
}

void EditorOutput::QuickShareWithZelcor(EditorDocumentAccess &editor) {
  switch (editor.mode()) {
  case EditorMode::Image:
    ImageOutputActions::quickShare(contextFor(editor));
    return;
  case EditorMode::Video:
    app()->dismissGalleryWindow();
    if (!ImageOutputActions::isReachable()) {
      ui::showErrorAlert(NameTagRules::noInternetMessage());
      return;
    }
    uploadMovieOf(editor, OutputUploadRequest());
    return;
  case EditorMode::Gif:
    app()->dismissGalleryWindow();
    if (!UploadRoad::get().passGates(editor.editorWindow()))
      return;
    if (EditorMakerContent *maker = editor.makerContent())
      maker->openQuickSaveGiforMp4Options();
    return;
  }
}

void EditorOutput::uploadMovieOf(EditorDocumentAccess &editor, const OutputUploadRequest &request) {
  // The gates run before the export, so a refusal costs no conversion. The method is static, which
  // lets the dialog's save closure call it without holding the EditorOutput.
  if (!UploadRoad::get().passGates(editor.editorWindow()))
    return;
  if (EditorVideoContent *video = editor.videoContent())
    video->convertVideo(VideoExportTarget::Upload, request);
}

// Only prepares the dialog; the upload starts from the save closure. Image and video share one
// dialog mode, and GIF gets the one with a choice of extension.
void EditorOutput::ShareWithZelcor(EditorDocumentAccess &editor) {
  NameTagDialog::Request request;
  request.parent = editor.editorWindow();
  request.defaultName = ImageFiles::defaultDocumentName();
  // The closure copies this value, so the branch it takes matches the dialog that was opened even
  // if the editor's mode changes meanwhile.
  const EditorMode mode = editor.mode();
  request.mode =
      mode == EditorMode::Gif ? NameTagDialog::ShareAnimated : NameTagDialog::ShareCapture;
  QPointer<QObject> alive = editor.editorObject();
  EditorDocumentAccess *e = &editor;
  request.save = [alive, e, mode](const QString &name, const QString &extension,
                                  const QString &tags) {
    // With the editor gone there is nothing left to upload, so the dialog may close.
    if (!alive)
      return true;
    if (const auto problem = NameTagRules::check(ImageOutputActions::isReachable(), name, tags)) {
      ui::showErrorAlert(*problem);
      return false; // the dialog stays open with what was typed
    }
    OutputUploadRequest upload;
    upload.tags = tags;
    switch (mode) {
    case EditorMode::Image:
      // The rules were checked above, so uploadImage is called directly; shareWithNameAndTags
      // would check them again.
      ImageOutputActions::uploadImage(contextFor(*e), name, tags, false);
      break;
    case EditorMode::Video:
      // A name typed without an extension gets the exported file's in startUploadVideoWithUrl.
      upload.name = name;
      uploadMovieOf(*e, upload);
      break;
    case EditorMode::Gif:
      if (!UploadRoad::get().passGates(e->editorWindow()))
        break;
      // "trip" with "gif" becomes "trip.gif" and passes true to the maker; with "mp4" it becomes
      // "trip.mp4" and passes false.
      upload.name = name + QLatin1Char('.') + extension;
      if (EditorMakerContent *maker = e->makerContent())
        maker->createAndUploadToZelcorWithTypeGif(extension != QLatin1String("mp4"), upload);
      break;
    }
    return true;
  };
  NameTagDialog::open(request);
}

void EditorOutput::EditNameAndTags(EditorDocumentAccess &editor) {
  NameTagDialog::Request request;
  request.mode = NameTagDialog::EditUploaded;
  request.parent = editor.editorWindow();
  request.fileRecord = editor.opening().fileRecord;
  NameTagDialog::open(request);
}

void EditorOutput::btnSaveAsVideoAction(EditorDocumentAccess &editor) {
  if (makerQuickSave())
    makerQuickSave()(editor, false);
  else
    editor.reportError(QObject::tr("Saving as a movie is not available yet."));
}

void EditorOutput::btnSaveAsGifAction(EditorDocumentAccess &editor) {
  if (makerQuickSave())
    makerQuickSave()(editor, true);
  else
    editor.reportError(QObject::tr("Saving as a GIF is not available yet."));
}

void EditorOutput::clearAllAnnotations(EditorDocumentAccess &editor) {
  ImageOutputActions::clearAllAnnotations(contextFor(editor));
}

void EditorOutput::startDragOut(EditorDocumentAccess &editor, QWidget *source) {
  DragOut::start(contextFor(editor), source);
}

void EditorOutput::serviceNotification(EditorDocumentAccess &, const QString &name,
                                       const QVariantMap &userInfo) {
  // The upload window signs in again itself and carries on; a sign-in that
  // ends meanwhile does not close it. Name and tag answers go to the
  // name-and-tags dialog, which observes them itself.
  if (name == QLatin1String(ServiceNames::kUpdatePostConfirmation)) {
    app()->DismissProgressIndicatorWindow();
    // A missing "success" entry gives an invalid QVariant, whose toBool() is false, so it counts
    // as a failure.
    if (userInfo.value(QStringLiteral("success")).toBool()) {
      app()->CloseComposeWindow();
      app()->ShowAlertWindowController(
          QStringLiteral("Your Dromly capture has been successfully shared in Zelcor"));
    } else {
      app()->ShowAlertWindowController(QStringLiteral(
          "Unable to share your Dromly capture at this moment, please try again later !!!"));
    }
  }
}

void EditorOutput::startUploadVideoWithUrl(EditorDocumentAccess &editor, const QUrl &file,
                                           const OutputUploadRequest &request) {
  if (!file.isLocalFile()) {
    editor.reportError(QObject::tr("The movie to upload is not a local file."));
    return;
  }
  UploadRequestInfo info;
  info.request = request;
  info.request.name = ImageFiles::safeBaseName(request.name);
  // An empty name stays empty. "trip" for /tmp/a.mp4 becomes "trip.mp4", while a name that already
  // has a suffix is kept.
  if (!info.request.name.isEmpty() && QFileInfo(info.request.name).suffix().isEmpty())
    info.request.name += QLatin1Char('.') + QFileInfo(file.toLocalFile()).suffix();
  QPointer<QObject> alive = editor.editorObject();
  EditorDocumentAccess *e = &editor;
  info.finished = [alive, e](bool uploaded) {
    if (uploaded && alive)
      e->setIsSaved(true);
  };
  // The window is hidden only once uploadFile has accepted the file; after a refusal the editor
  // stays in view.
  if (!UploadRoad::get().uploadFile(file.toLocalFile(), info, editor.editorWindow()))
    return;
  if (QWidget *w = editor.editorWindow())
    w->hide();
}

void EditorOutput::openSavePanelForMovie(EditorDocumentAccess &editor, const QUrl &file) {
  platform::Presenters::FilePanelRequest request;
  request.kind = platform::Presenters::FilePanelRequest::Kind::Save;
  request.title = QObject::tr("Save Movie");
  request.directory = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  request.parent = editor.editorWindow();
  const QString movie = file.toLocalFile();
  // The movie's own name and type are proposed.
  const QFileInfo info(movie);
  // Clip.MOV is proposed as Clip.mov with the filter "MOV movie (*.mov)", and a movie without a
  // suffix as .mp4. completeBaseName() keeps inner dots, so take.1.mov keeps take.1 as its base.
  const QString suffix = info.suffix().isEmpty() ? QStringLiteral("mp4") : info.suffix().toLower();
  request.fileName = info.completeBaseName() + QLatin1Char('.') + suffix;
  request.defaultSuffix = suffix;
  request.nameFilters = {suffix == QLatin1String("mp4")
                             ? QObject::tr("MPEG-4 movie (*.mp4)")
                             : QObject::tr("%1 movie (*.%2)").arg(suffix.toUpper(), suffix)};
  request.targetPath = [](const QString &chosen, const QString &) {
    return ImageFiles::movieTargetPath(chosen);
  };
  // The closure holds the movie's path, not its contents, so the file has to stay in place until
  // the panel is answered. If the editor closes first, guarded drops the answer and nothing is
  // written.
  platform::Presenters::beginFilePanel(
      request, guarded(editor, [movie](EditorDocumentAccess &e,
                                       const platform::Presenters::FilePanelResult &r) {
        if (!r.accepted)
          return;
        const ImageFiles::Written w = ImageFiles::saveMovieAs(movie, r.path());
        if (!w.ok()) {
          e.reportError(QObject::tr("The movie was not saved. %1").arg(w.error));
          return;
        }
        e.setIsSaved(true);
      }));
}
