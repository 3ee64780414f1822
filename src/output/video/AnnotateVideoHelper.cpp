/*
 * Exports a movie with annotations drawn into it. The graphics are first turned into finished
 * pictures, so the request given to the media engine holds only images, positions and times. The
 * engine's callbacks are then queued to the main thread, where done_ is set and the signals are
 * emitted. exportBaseName() and annotateVideoFolder() supply names for the output and do not touch
 * a running export.
 */
#include "output/video/AnnotateVideoHelper.h"

#include "output/video/AnnotationPictures.h"
#include "platform/Folders.h"
#include "platform/media/MediaEngine.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace output::video {

using namespace platform::media;

QString annotateVideoFolder() {
  return QDir(platform::Folders::documents()).filePath(QStringLiteral("AnnotateVideo"));
}

QString exportBaseName(const QString &selectedFileName, const QUrl &movieUrl) {
  QString name = selectedFileName;
  if (name.isEmpty()) {
    QStringList pieces = QFileInfo(movieUrl.path()).fileName().split(QLatin1Char('.'));
    // A name without a dot gives a single piece, which is the whole name and has to stay.
    if (pieces.size() > 1)
      pieces.removeLast();
    name = pieces.join(QString());
  }
  // The filter runs on a chosen name as well as on one taken from the URL, so "a/b" becomes "ab"
  // either way.
  QString safe;
  for (const QChar c : name)
    if (c != QLatin1Char('/') && c != QLatin1Char('\\') && c.isPrint())
      safe.append(c);
  while (safe.startsWith(QLatin1Char('.')))
    safe.remove(0, 1);
  safe = safe.trimmed();
  if (safe.size() > 200)
    safe.truncate(200);
  return safe.isEmpty() ? QStringLiteral("Korvel") : safe;
}

QList<Overlay> overlaysForAnnotations(QList<VideoGraphicsModel> &annotations,
                                      const QuietBoundsSetter &setBounds) {
  QList<Overlay> overlays;
  for (VideoGraphicsModel &model : annotations) {
    if (!model.graphic)
      continue;
    SKTGraphic &g = *model.graphic;
    const QRectF shown = g.bounds();
    // A zero rectangle means the graphic is hidden now, so the place remembered earlier in
    // originalBound is kept for it.
    if (!isZeroRect(shown))
      model.originalBound = shown;
    // The picture is taken at the graphic's real place.
    if (setBounds)
      setBounds(g, model.originalBound);
    const AnnotationPicture picture = pictureForGraphic(g);
    // Put back before the null check below, so a graphic that gives no picture is restored too,
    // and a hidden one is hidden again.
    if (setBounds)
      setBounds(g, shown);
    if (picture.isNull())
      continue;
    Overlay o;
    o.picture = picture.image;
    // The rectangle was already rounded out to whole pixels, so toPoint() does not move the
    // picture.
    o.position = picture.rect.topLeft().toPoint();
    // On the movie from the begin second for (end - begin) seconds. An
    // annotation from second 0 shows on the very first frame.
    o.begin = double(std::max<qint64>(0, model.beginTime));
    o.end = double(model.endTime);
    overlays.append(o);
  }
  return overlays;
}

AnnotateVideoHelper::AnnotateVideoHelper(QObject *parent) : QObject(parent) {}

AnnotateVideoHelper::~AnnotateVideoHelper() {
  // After this no signal follows: callbacks still queued find their QPointer null.
  if (job_ && !done_)
    job_->cancel();
}

void AnnotateVideoHelper::addAnnotationToVideo(const QString &source,
                                               QList<VideoGraphicsModel> &annotations,
                                               const QSize &outputSize, const OutputTarget &output,
                                               const QuietBoundsSetter &setBounds) {
  done_ = false;
  ExportRequest request;
  request.source = source;
  request.overlays = overlaysForAnnotations(annotations, setBounds);
  request.outputSize = outputSize;
  request.output = output;
  if (request.output.extension.isEmpty())
    request.output.extension = QStringLiteral("mp4");
  if (!request.output.folder.isEmpty())
    platform::Folders::ensureFolder(request.output.folder);

  // The job can outlive this helper. The pointer is tested inside the queued call, on the main
  // thread, and not when the engine calls back.
  QPointer<AnnotateVideoHelper> self(this);
  const auto onMain = [self](std::function<void(AnnotateVideoHelper *)> fn) {
    QMetaObject::invokeMethod(
        qApp,
        [self, fn] {
          if (self)
            fn(self.data());
        },
        Qt::QueuedConnection);
  };
  // Because results are queued, even an export that fails at once reports only after job_ has been
  // assigned and control is back in the event loop.
  job_ = MediaEngine::startExportAnnotated(
      std::move(request),
      [onMain](const MediaResult &result) {
        const QString path = result.ok() ? result->path : QString();
        const QString error = result.ok() ? QString() : result.error().message;
        onMain([path, error](AnnotateVideoHelper *h) {
          // Set before the signal, so a slot connected to finished() already sees isRunning() as
          // false.
          h->done_ = true;
          if (!path.isEmpty())
            Q_EMIT h->finished(path, QString());
          else {
            qWarning().noquote() << "Video annotation failed" << error;
            Q_EMIT h->finished(QString(), error);
          }
        });
      },
      [onMain](double fraction) {
        onMain([fraction](AnnotateVideoHelper *h) { Q_EMIT h->progress(fraction); });
      });
}

void AnnotateVideoHelper::cancel() {
  // done_ is left alone here: isRunning() stays true until the engine's result has reached the
  // main thread.
  if (job_)
    job_->cancel();
}

} // namespace output::video
