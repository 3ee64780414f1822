#pragma once

#include "output/video/VideoGraphicsModel.h"
#include "platform/media/MediaJob.h"
#include "platform/media/MediaTypes.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QUrl>

#include <functional>
#include <memory>

namespace output::video {

// The folder exported movies go to: ~/Documents/Korvel/AnnotateVideo.
QString annotateVideoFolder();

// The exported movie's name without extension: the chosen file name when
// there is one, else the movie's file name with its last extension dropped
// and the remaining dots removed ("rec.final.mov" gives "recfinal"). Never a
// path: separators, control characters and leading dots are dropped, and an
// empty result becomes "Korvel".
QString exportBaseName(const QString &selectedFileName, const QUrl &movieUrl);

// Sets a graphic's bounds for a moment without making an undo step.
using QuietBoundsSetter = std::function<void(SKTGraphic &, const QRectF &)>;

// One overlay per annotation, in list order: the annotation's picture at
// its real place (originalBound when hidden), shown from its begin second
// up to its end second. The graphics are left as they were.
QList<platform::media::Overlay> overlaysForAnnotations(QList<VideoGraphicsModel> &annotations,
                                                       const QuietBoundsSetter &setBounds);

// Burns the annotations into a new MPEG-4 movie through the media engine.
// The overlay pictures are drawn on the calling (main) thread; the movie is
// written on the engine's threads; finished() comes back on the main
// thread, with the new file's path or an empty path and the reason.
class AnnotateVideoHelper : public QObject {
  Q_OBJECT
public:
  explicit AnnotateVideoHelper(QObject *parent = nullptr);
  ~AnnotateVideoHelper() override;

  // Starts the export of `source` (empty output size: the movie's own).
  void addAnnotationToVideo(const QString &source, QList<VideoGraphicsModel> &annotations,
                            const QSize &outputSize, const platform::media::OutputTarget &output,
                            const QuietBoundsSetter &setBounds);
  void cancel();
  bool isRunning() const { return job_ && !done_; }

Q_SIGNALS:
  void progress(double fraction);
  void finished(const QString &path, const QString &error);

private:
  std::shared_ptr<platform::media::MediaJob> job_;
  bool done_ = false;
};

} // namespace output::video
