/*
 * Runs one annotated export from the command to the hand-off of the new file. convertVideo() locks
 * out a second export, shows the progress window and starts a timer; startExport() then sets the
 * helper to work, and its finished signal leads to annototatedVideoGenerated(). Failures found
 * before the helper starts go through that same method, so the window, the menu items and the
 * exporting_ flag are restored in one place. The sender flags and the stored request carry the
 * user's choice across the wait.
 */
#include "output/video/VideoExportController.h"

#include "output/video/VideoAnnotationController.h"

#include <QFileInfo>
#include <QTimer>

namespace output::video {

VideoExportController::VideoExportController(VideoAnnotationController *annotations,
                                             VideoExportHandoff handoff, QObject *parent)
    : QObject(parent), annotations_(annotations), handoff_(std::move(handoff)) {}

VideoExportController::~VideoExportController() {
  if (helper_)
    helper_->cancel();
  // The progress window may belong to window_ and be deleted with it; the QPointer is null in that
  // case, which prevents a second delete.
  if (progress_)
    delete progress_.data();
}

void VideoExportController::setSource(const QUrl &movie) {
  movie_ = movie;
}

void VideoExportController::convertVideo(Sender sender, const OutputUploadRequest &request) {
  if (exporting_)
    return; // one export at a time
  // The gates are asked before any state changes, so a refusal leaves nothing to undo.
  if (sender == Sender::SaveOnline && handoff_.uploadGatesPass && !handoff_.uploadGatesPass())
    return; // no movie is made for an upload that cannot start
  exporting_ = true;
  request_ = request;
  if (!progress_)
    progress_ = new VideoAnnotationProgress(window_);
  if (handoff_.enableMenuItems)
    handoff_.enableMenuItems(false);
  progress_->begin();
  // Both flags are written for each export, so the last choice does not linger. Sender::None
  // clears both, which lets isUploadVideoToYoutube decide.
  isSaveVideoLocally = sender == Sender::SaveLocally;
  isSaveVideoOnline = sender == Sender::SaveOnline;
  if (annotations_)
    annotations_->closeTimeEditor();
  // With this object as the timer's context, the start is dropped if the controller is destroyed
  // during the delay.
  QTimer::singleShot(startDelayMs, this, &VideoExportController::startExport);
}

void VideoExportController::startExport() {
  // Checked here and not in convertVideo(), as the file could disappear during the delay.
  if (!movie_.isLocalFile() || !QFileInfo::exists(movie_.toLocalFile())) {
    fail(QStringLiteral("The movie to annotate could not be found."));
    return;
  }
  // The previous helper is replaced only now. It is not deleted when it finishes, because
  // annototatedVideoGenerated() runs inside its signal.
  helper_ = std::make_unique<AnnotateVideoHelper>();
  connect(helper_.get(), &AnnotateVideoHelper::progress, this, [this](double fraction) {
    if (progress_)
      progress_->setFraction(fraction);
  });
  connect(helper_.get(), &AnnotateVideoHelper::finished, this,
          &VideoExportController::annototatedVideoGenerated);
  platform::media::OutputTarget target;
  target.folder = annotateVideoFolder();
  target.baseName = exportBaseName(request_.name, movie_);
  target.extension = QStringLiteral("mp4");
  QList<VideoGraphicsModel> none;
  QList<VideoGraphicsModel> &records = annotations_ ? annotations_->arrVideoAnnotation() : none;
  VideoAnnotationController *quiet = annotations_;
  // The export changes graphics' bounds through this callback, which uses the controller's quiet
  // setter when there is a controller.
  helper_->addAnnotationToVideo(movie_.toLocalFile(), records, QSize(), target,
                                [quiet](SKTGraphic &g, const QRectF &r) {
                                  if (quiet)
                                    quiet->setBoundsQuietly(g, r);
                                  else
                                    g.setBounds(r);
                                });
}

void VideoExportController::fail(const QString &reason) {
  annototatedVideoGenerated(QString(), reason);
}

void VideoExportController::annototatedVideoGenerated(const QString &path, const QString &error) {
  if (progress_)
    progress_->end();
  if (handoff_.enableMenuItems)
    handoff_.enableMenuItems(true);
  // Cleared before the hand-off and before exportEnded, so a receiver may start the next export
  // from there.
  exporting_ = false;
  // The export may have left graphics with other bounds, so the visibility pass for the current
  // time runs again, after a failure too.
  if (annotations_)
    annotations_->showAnnotationForSpecificTime();
  if (path.isEmpty()) {
    if (handoff_.showError)
      handoff_.showError(
          error.isEmpty() ? QStringLiteral("The annotated video could not be made.")
                          : QStringLiteral("The annotated video could not be made. %1").arg(error));
    Q_EMIT exportEnded(false);
    return;
  }
  videoAnnotationUrl = QUrl::fromLocalFile(path);
  const bool mp4 = QFileInfo(path).suffix() == QLatin1String("mp4");
  const auto unavailable = [this](const QString &what) {
    if (handoff_.showError)
      handoff_.showError(QStringLiteral("%1 is not available yet.").arg(what));
  };
  const QUrl url = videoAnnotationUrl;
  // The order decides when several flags are set: online comes before local, and the video site is
  // reached only when both are false.
  if (isSaveVideoOnline) {
    if (mp4) {
      if (handoff_.startUploadVideoWithUrl)
        handoff_.startUploadVideoWithUrl(url, request_);
      else
        unavailable(QStringLiteral("Uploading the video"));
    } else if (handoff_.convertToMPEG4_saveLocally) {
      // The second argument tells the converter how to go on: false for an online export, true for
      // a local one.
      handoff_.convertToMPEG4_saveLocally(url, false);
    } else {
      unavailable(QStringLiteral("Converting the video"));
    }
  } else if (isSaveVideoLocally) {
    if (mp4) {
      if (handoff_.opensavePanelForVideoWithUrl)
        handoff_.opensavePanelForVideoWithUrl(url);
      else
        unavailable(QStringLiteral("Saving the video"));
    } else if (handoff_.convertToMPEG4_saveLocally) {
      handoff_.convertToMPEG4_saveLocally(url, true);
    } else {
      unavailable(QStringLiteral("Converting the video"));
    }
  } else if (isUploadVideoToYoutube && mp4) {
    if (handoff_.showYoutubeUploadWindowWithVideoUrl)
      handoff_.showYoutubeUploadWindowWithVideoUrl(url);
    else
      unavailable(QStringLiteral("Uploading to YouTube"));
  }
  // True means that the file was made. It is also sent when the destination was missing and the
  // user was told so.
  Q_EMIT exportEnded(true);
}

} // namespace output::video
