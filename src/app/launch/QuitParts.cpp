/*
 * Registers three parts of the quit with the shared QuitRoad and takes them back by id on
 * destruction. Some functions put into words what a quit would interrupt, the others do the
 * keeping and stopping. The capture comes first, because keepUnsavedCapture() looks at the
 * application's uploader before stopUploads() dismisses the upload windows.
 */
#include "app/launch/QuitParts.h"

#include "appcore/AppDelegate.h"
#include "appcore/QuitRoad.h"
#include "editor/CanvasWindowController.h"
#include "output/image/ImageFiles.h"
#include "platform/UnixSignals.h"
#include "platform/media/MediaJob.h"
#include "service/upload/AttachmentUploadManager.h"
#include "service/upload/FileAttachmentWrapper.h"

#include <QDebug>

namespace {

// How long the quit waits for stopped exports to remove their files.
constexpr int kExportStopWaitMs = 500;

void keepUnsavedCapture(AppDelegate *app) {
  CanvasWindowController *editor = app->canvasWindow();
  // Only an unsaved still image goes on from here; movies and GIFs are left as they are.
  if (!editor || editor->isSaved() || editor->isVideo() || editor->isGif())
    return;
  // An upload from the editor wrote its history file before it started.
  if (app->uploader()) {
    editor->setIsSaved(true);
    return;
  }
  // The signal's deadline waits while the capture is flattened and written.
  const platform::QuitHold hold(QObject::tr("the unsaved capture open in the editor"));
  const ImageFiles::Written w = ImageFiles::keepInHistory(editor->getCurrentImage());
  // The editor is marked saved only after a good write, so a failed one leaves it unsaved and
  // another call would try again.
  if (!w.ok()) {
    qWarning().noquote() << "Quitting: the unsaved capture could not be kept:" << w.error;
    return;
  }
  editor->setIsSaved(true);
  qInfo().noquote() << "Quitting: the unsaved capture was kept as" << w.path;
}

QStringList runningUploads() {
  QStringList lines;
  for (AttachUploader *u : AttachmentUploadManager::SharedInstance()->iUploadItems()) {
    if (!u->isRunning())
      continue;
    // An upload without an item or a file name still gets a line, in the general wording.
    const FileAttachmentWrapper *item = u->item();
    const QString name = item ? item->iFileName : QString();
    lines << (name.isEmpty() ? QObject::tr("An upload will stop: it will not be on Korvel.")
                             : QObject::tr("The upload of \u201c%1\u201d will stop: it will not "
                                           "be on Korvel (the file stays on this computer).")
                                   .arg(name));
  }
  return lines;
}

void stopUploads(AppDelegate *app) {
  // The windows stop their uploads and remove their archives and previews
  // as they go.
  app->DismissUploadWindowController();
  app->dismissShareFileWindow();
  app->CloseComposeWindow();
  auto *manager = AttachmentUploadManager::SharedInstance();
  // The first item is read afresh on each pass, as the loop relies on cancelUploader() taking it
  // out of the list.
  while (!manager->iUploadItems().isEmpty())
    manager->cancelUploader(manager->iUploadItems().first());
}

QStringList runningExports() {
  if (platform::media::MediaJob::runningCount() == 0)
    return {};
  return {QObject::tr("The movie or GIF being written will stop, and its unfinished file will "
                      "be removed.")};
}

void stopExports() {
  // A wait that runs out is only logged, so a slow export does not stop the quit.
  if (!platform::media::MediaJob::cancelAll(kExportStopWaitMs))
    qWarning("Quitting: an export is still stopping; it is removed as the program ends.");
}

} // namespace

QuitParts::QuitParts(AppDelegate *app) {
  QuitRoad &road = QuitRoad::shared();
  // The null function means that keeping the capture announces nothing, unlike the two parts
  // below.
  ids_ << road.add({QStringLiteral("capture"), nullptr, [app] { keepUnsavedCapture(app); }});
  ids_ << road.add({QStringLiteral("uploads"), runningUploads, [app] { stopUploads(app); }});
  ids_ << road.add({QStringLiteral("exports"), runningExports, stopExports});
}

QuitParts::~QuitParts() {
  for (int id : std::as_const(ids_))
    QuitRoad::shared().remove(id);
}
