/*
 * Decides sizes, qualities, routes and file names for movies, GIFs and sound, and leaves decoding
 * and encoding to a backend module loaded on first use. A call that writes checks its request,
 * fills a spec and passes through writeInto(), which reserves a file, lets the backend fill it,
 * and then commits or removes it. The start functions wrap the same blocking calls in a MediaJob.
 * The backend pointers are the shared state, guarded by one mutex, and errors travel back inside
 * the results.
 */
#include "platform/media/MediaEngine.h"

#include "platform/Folders.h"
#include "platform/media/MediaBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPluginLoader>
#include <QRandomGenerator>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcMedia, "korvel.media", QtInfoMsg)

namespace platform::media {

// ---- Decisions taken from sizes and durations ----

VideoPreset videoPresetForSize(qint64 bytes) {
  // The limits are one byte below 50 MiB and 200 MiB, so a file of exactly 52428800 bytes already
  // gets MediumQuality.
  if (bytes <= 52428799)
    return VideoPreset::HighestQuality;
  if (bytes <= 209715199)
    return VideoPreset::MediumQuality;
  return VideoPreset::LowQuality;
}

namespace {
// The size recorded by the file system; never opens the file.
qint64 statSize(const QString &path) {
  // A missing, unreadable or non-regular file counts as 0 bytes, which leads to HighestQuality and
  // the Standard route; the error itself appears later, when the file is probed.
  const QFileInfo info(path);
  return info.isFile() && info.isReadable() ? info.size() : 0;
}
} // namespace

VideoPreset videoPresetForFile(const QString &path) {
  return videoPresetForSize(statSize(path));
}

ExportRoute exportRouteForSize(qint64 bytes) {
  // The explicit route starts at about 1.8 GiB, with the limit itself included.
  return bytes >= 1932735285 ? ExportRoute::ExplicitSettings : ExportRoute::Standard;
}

ExportRoute exportRouteForFile(const QString &path) {
  return exportRouteForSize(statSize(path));
}

// Enlarges as well as shrinks: 1000x500 in a 1280x720 box gives 1280x640. Callers that must not
// enlarge compare the sizes first. An empty argument gives an invalid size.
QSize fitInside(QSize content, QSize box) {
  if (content.isEmpty() || box.isEmpty())
    return {};
  return content.scaled(box, Qt::KeepAspectRatio);
}

// Places images on a timeline of whole seconds. Durations 3, 2, 1 start at 0, 3 and 5 with a total
// of 6, and give the samples 0@0, 1@3, 1@4 and 2@5 (image@second). Samples stay in strictly
// increasing order of time.
MovieSchedule slideshowSchedule(const QList<double> &durations) {
  constexpr qint64 kLongest = 24 * 3600; // one image shows at most a day
  const int n = int(durations.size());
  std::vector<qint64> d(n), start(n);
  qint64 total = 0;
  for (int i = 0; i < n; ++i) {
    const double v = durations.at(i);
    // Fractions are dropped, so 2.9 becomes 2 and 0.9 becomes 0; negative, infinite and NaN
    // durations also count as 0.
    d[i] = std::isfinite(v) ? std::clamp<qint64>(qint64(std::trunc(v)), 0, kLongest) : 0;
    start[i] = total;
    total += d[i];
  }
  MovieSchedule s;
  s.total = total;
  // A sample at the previous one's second replaces it (that image shows for
  // no time at all); one earlier than the previous is refused.
  const auto append = [&s](int index, qint64 second) {
    if (!s.samples.empty() && second < s.samples.back().second)
      return;
    // With durations 0 and 2 both images start at second 0, so the second takes the first one's
    // place and the first ends up in skipped.
    if (!s.samples.empty() && second == s.samples.back().second)
      s.samples.back() = {index, second};
    else
      s.samples.push_back({index, second});
  };
  qint64 reached = 0;
  for (int i = 0; i < n; ++i) {
    // When every duration comes to zero this holds from the start, and the schedule has no samples
    // at all.
    if (reached >= total)
      continue;
    // The last of several images is handled apart because no later sample marks where it ends; a
    // single image gets just one sample, at 0.
    if (i == n - 1 && n >= 2) {
      // Before a last image of at most one second, the previous image is repeated one second ahead
      // of it. Its length of at least 2 keeps that repeat later than its own first sample.
      if (d[n - 2] >= 2 && d[n - 1] <= 1)
        append(n - 2, start[n - 1] - 1);
      // One sample for each second the last image shows: starting at 5 with a length of 3 it
      // appears at 5, 6 and 7. A length of 0 adds none.
      for (qint64 second = start[n - 1]; second < total; ++second)
        append(n - 1, second);
      reached = total;
    } else {
      append(i, start[i]);
      reached = start[i];
    }
  }
  // Judged from the finished list, since a sample that was appended may have been replaced
  // afterwards.
  std::vector<bool> shown(n, false);
  for (const MovieSample &sample : s.samples)
    shown[sample.index] = true;
  for (int i = 0; i < n; ++i)
    if (!shown[i])
      s.skipped.push_back(i);
  return s;
}

// Splits at the last dot: "/a/b.tar.gz" gives folder "/a", base name "b.tar" and extension "gz".
// Without a dot the extension is empty and reserve() puts in the default.
OutputTarget OutputTarget::fromPath(const QString &path, bool replace) {
  const QFileInfo info(path);
  return {info.absolutePath(), info.completeBaseName(), info.suffix(), replace};
}

// ---- The codec module ----

namespace {

// Guards the two pointers below, not the calls made on a backend: those run after the lock is
// released and may overlap.
std::mutex backendMutex;
MediaBackend *testBackend = nullptr;
// Set by the first successful load and kept from then on.
MediaBackend *moduleBackend = nullptr;

QString executableFolder() {
  // applicationDirPath() needs an application object; without one, the link to the running
  // executable is resolved instead.
  if (QCoreApplication::instance())
    return QCoreApplication::applicationDirPath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

// Returns the first candidate that offers the MediaBackend interface, or null with the reason for
// each failed candidate collected in the error text.
MediaBackend *loadModule(QString *error) {
  QStringList candidates;
  // The variable replaces the default path instead of being tried before it, so a wrong value does
  // not fall back to the module beside the executable.
  const QString override = qEnvironmentVariable("KORVEL_MEDIA_MODULE");
  if (!override.isEmpty())
    candidates << override;
  else
    candidates << executableFolder() + QStringLiteral("/korvel_media_ffmpeg.so");
  QString reasons;
  for (const QString &file : std::as_const(candidates)) {
    if (!QFileInfo::exists(file)) {
      reasons += QStringLiteral(" %1 does not exist.").arg(file);
      continue;
    }
    // The loader may go out of scope: without an explicit unload() Qt keeps the plugin and its
    // root object in memory.
    QPluginLoader loader(file);
    QObject *root = loader.instance();
    // The cast compares the interface identifier, so a plugin that declares a different one is
    // refused. It also accepts a null root from a failed load.
    if (auto *backend = qobject_cast<MediaBackend *>(root))
      return backend;
    reasons += QStringLiteral(" %1: %2").arg(file, root ? QStringLiteral("not a media module")
                                                        : loader.errorString());
  }
  if (error)
    *error =
        QStringLiteral("The media engine (korvel_media_ffmpeg) could not be loaded:") + reasons;
  return nullptr;
}

// Gives the backend to use, with a test backend taking precedence. The lock is held while loading,
// so two threads cannot load the module at once.
MediaBackend *backend(MediaError *error) {
  std::lock_guard lock(backendMutex);
  if (testBackend)
    return testBackend;
  if (!moduleBackend) {
    QString reason;
    // A failure is not remembered: the pointer stays null and the next call tries again, and logs
    // again.
    moduleBackend = loadModule(&reason);
    if (!moduleBackend) {
      qCWarning(lcMedia).noquote() << reason;
      if (error)
        *error = {MediaErrorCode::EngineMissing, reason};
    }
  }
  return moduleBackend;
}

// What `call` gives on the loaded backend, or why none could be loaded.
template <typename Call>
auto onBackend(Call call) -> decltype(call(std::declval<MediaBackend &>())) {
  // The error is returned as the call's own result type, so `call` has to return a Result.
  MediaError error;
  MediaBackend *engine = backend(&error);
  if (!engine)
    return error;
  return call(*engine);
}

// ---- Output files ----

// A file created for one write: `path` is what the backend writes; on
// success it is moved to `finalPath` when the two differ.
class Reservation {
public:
  Reservation() = default;
  // A copy would remove the same file a second time, or remove one already committed.
  Reservation(const Reservation &) = delete;
  // Covers every early return after the file was created, including a failed rename.
  ~Reservation() {
    if (!path.isEmpty() && !committed)
      QFile::remove(path);
  }
  // Success: the finished file's path, or an error when the rename failed.
  Result<QString> commit() {
    // Both names lie in the same folder, so the rename replaces an existing target in one step and
    // readers never see a half-written file.
    if (path != finalPath && ::rename(QFile::encodeName(path).constData(),
                                      QFile::encodeName(finalPath).constData()) != 0)
      return MediaError{MediaErrorCode::Unwritable,
                        QStringLiteral("The file could not be moved to %1.").arg(finalPath)};
    committed = true;
    return finalPath;
  }
  QString path;
  QString finalPath;
  bool committed = false;
};

bool createExclusively(const QString &path, int mode) {
  // O_EXCL makes the check and the creation one step, so two writers cannot get the same name. The
  // callers read errno to tell a taken name from a folder that cannot be written.
  const int fd = ::open(QFile::encodeName(path).constData(),
                        O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode_t(mode));
  if (fd < 0)
    return false;
  ::close(fd);
  return true;
}

// Creates an empty file for the backend and records in `out` where it is and where it must end up.
// On an error no file is left behind.
std::optional<MediaError> reserve(const OutputTarget &target, const QString &defaultExtension,
                                  Reservation &out) {
  const bool temporary = target.folder.isEmpty();
  const QString folder = temporary ? Folders::privateTemp() : target.folder;
  const QString base = target.baseName.isEmpty() ? QStringLiteral("Korvel") : target.baseName;
  const QString ext = target.extension.isEmpty() ? defaultExtension : target.extension;
  const auto unwritable = [&] {
    return MediaError{MediaErrorCode::Unwritable,
                      QStringLiteral("The file cannot be written in %1.").arg(folder)};
  };
  // Such names would lead out of the chosen folder.
  if (base.contains(u'/') || ext.contains(u'/') || base == QLatin1String("..") ||
      base == QLatin1String("."))
    return MediaError{MediaErrorCode::InvalidRequest,
                      QStringLiteral("\"%1\" is not a file name.").arg(base)};
  if (folder.isEmpty() || !QDir().mkpath(folder))
    return unwritable();
  // Files in the private temporary folder are readable by their owner only; elsewhere the usual
  // mode applies, narrowed by the umask.
  const int mode = temporary ? 0600 : 0644;
  const QString stem = QDir(folder).filePath(base);
  if (target.replace) {
    out.finalPath = stem + "." + ext;
    // Written beside the target under a name nobody else uses.
    for (int attempt = 0; attempt < 100 && out.path.isEmpty(); ++attempt) {
      // For base name "clip" this is a hidden name such as ".clip.0a1b2c3d.part". The old target
      // stays untouched until commit() renames over it.
      const QString aside = QDir(folder).filePath(
          QStringLiteral(".%1.%2.part")
              .arg(base)
              .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')));
      if (createExclusively(aside, mode))
        out.path = aside;
      else if (errno != EEXIST)
        break;
    }
  } else {
    // Tries "clip.mp4", then "clip-2.mp4", "clip-3.mp4" and so on. Only a taken name leads to
    // another try; any other error ends the search.
    for (int n = 1; n <= 10000 && out.path.isEmpty(); ++n) {
      const QString candidate =
          n == 1 ? stem + "." + ext : QStringLiteral("%1-%2.%3").arg(stem).arg(n).arg(ext);
      // Equal paths tell commit() that there is nothing to rename.
      if (createExclusively(candidate, mode))
        out.path = out.finalPath = candidate;
      else if (errno != EEXIST)
        break;
    }
  }
  if (out.path.isEmpty())
    return unwritable();
  return std::nullopt;
}

// Runs one backend write into a reserved file; the file is gone unless the
// write succeeded.
template <typename Write>
MediaResult writeInto(const OutputTarget &target, const QString &defaultExtension,
                      JobControl &control, Write write) {
  // Declared before any step that can fail, so its destructor cleans up on each return below.
  Reservation file;
  if (auto error = reserve(target, defaultExtension, file))
    return *error;
  if (auto error = write(file.path))
    return *error;
  // Asked again after a successful write: a cancellation that came too late for the backend still
  // discards the file.
  if (control.isCancelled())
    return MediaError{MediaErrorCode::Cancelled, QStringLiteral("Cancelled.")};
  Result<QString> finished = file.commit();
  if (!finished)
    return finished.error();
  // Completion is reported only once the file has its final name.
  control.setProgress(1.0);
  return MediaOutput{finished.value()};
}

MediaError invalid(const QString &message) {
  return {MediaErrorCode::InvalidRequest, message};
}

bool isSupported(SoundFormat format) {
  return format.sampleRate > 0 && format.channels > 0 && format.channels <= 8;
}

// Rounds down by clearing the lowest bit, but never below 2: 1281x721 becomes 1280x720 and 1x1
// becomes 2x2.
QSize evenSize(QSize s) {
  return {std::max(2, s.width() & ~1), std::max(2, s.height() & ~1)};
}

// Probes the source of an export or conversion and refuses what cannot be
// encoded. The backend is set on success.
Result<MovieInfo> probeSource(const QString &source, MediaBackend *&engine, bool needRate) {
  MediaError error;
  engine = backend(&error);
  if (!engine)
    return error;
  Result<MovieInfo> info = engine->probe(source);
  if (!info)
    return info;
  if (!info->hasVideo || info->naturalSize.isEmpty())
    return MediaError{MediaErrorCode::NoVideo, QStringLiteral("The movie has no video track.")};
  // Compared as a fraction, without dividing: 24000/1001 passes, 1/2 is refused.
  if (needRate && info->frameRate.num < info->frameRate.den)
    return MediaError{MediaErrorCode::BadFrameRate,
                      QStringLiteral("The movie's frame rate is below one frame per second.")};
  return info;
}

} // namespace

// ---- The engine's calls ----

bool MediaEngine::load(QString *error) {
  MediaError e;
  if (backend(&e))
    return true;
  if (error)
    *error = e.message;
  return false;
}

// The pointer is only borrowed, so it must stay valid while calls use it; null goes back to the
// module.
void MediaEngine::setBackendForTesting(MediaBackend *engine) {
  std::lock_guard lock(backendMutex);
  testBackend = engine;
}

Result<MovieInfo> MediaEngine::probe(const QString &path) {
  return onBackend([&](MediaBackend &engine) { return engine.probe(path); });
}

Result<std::unique_ptr<FrameReader>> MediaEngine::openFrames(const QString &path) {
  return onBackend([&](MediaBackend &engine) { return engine.openFrames(path); });
}

Result<std::unique_ptr<SoundReader>> MediaEngine::openSound(const QString &path,
                                                            SoundFormat format) {
  // Checked before the backend is looked up, so a bad format is reported as such even when the
  // module is missing.
  if (!isSupported(format))
    return invalid(QStringLiteral("The sound format is not supported."));
  return onBackend([&](MediaBackend &engine) { return engine.openSound(path, format); });
}

Result<std::unique_ptr<SoundOutput>> MediaEngine::openSoundOutput(SoundFormat format,
                                                                  const QString &name) {
  if (!isSupported(format))
    return invalid(QStringLiteral("The sound format is not supported."));
  return onBackend([&](MediaBackend &engine) { return engine.openSoundOutput(format, name); });
}

MediaResult MediaEngine::convertToMp4(const ConvertRequest &request, JobControl &control) {
  MediaBackend *engine = nullptr;
  Result<MovieInfo> info = probeSource(request.source, engine, false);
  if (!info)
    return info.error();
  TranscodeSpec spec;
  spec.source = request.source;
  // Stays invalid for HighestQuality, which therefore keeps the movie's own size.
  QSize box;
  switch (request.preset) {
  case VideoPreset::HighestQuality:
    spec.crf = 18, spec.audioBitRate = 192000;
    break;
  case VideoPreset::MediumQuality:
    spec.crf = 23, spec.audioBitRate = 128000, box = QSize(1280, 720);
    break;
  case VideoPreset::LowQuality:
    spec.crf = 28, spec.audioBitRate = 96000, box = QSize(640, 360);
    break;
  }
  QSize size = info->displaySize();
  // For a 1080x1920 movie at MediumQuality the box becomes 720x1280.
  if (size.height() > size.width())
    box.transpose(); // a portrait movie gets the box on its side
  // Only shrinks: 800x600 stays as it is at MediumQuality.
  if (box.isValid() && (size.width() > box.width() || size.height() > box.height()))
    size = fitInside(size, box);
  // Scaling can give odd sides: 1000x701 at LowQuality fits as 513x360 and is encoded as 512x360.
  spec.size = evenSize(size);
  return writeInto(request.output, QStringLiteral("mp4"), control, [&](const QString &path) {
    // The path is known only once the file has been reserved, so it is filled in here.
    spec.output = path;
    return engine->transcode(spec, control);
  });
}

MediaResult MediaEngine::exportAnnotated(const ExportRequest &request, JobControl &control) {
  MediaBackend *engine = nullptr;
  Result<MovieInfo> info = probeSource(request.source, engine, true);
  if (!info)
    return info.error();
  TranscodeSpec spec;
  spec.source = request.source;
  // Overlays without a picture or with no time on screen are dropped, which also affects the
  // choice of size below.
  for (const Overlay &overlay : request.overlays)
    if (!overlay.picture.isNull() && overlay.end > overlay.begin)
      spec.overlays << overlay;
  const ExportRoute route = exportRouteForFile(request.source);
  const QSize display = info->displaySize();
  if (route == ExportRoute::Standard) {
    spec.crf = 18, spec.audioBitRate = 192000;
    // On this route a requested size counts only when an overlay remains; otherwise the movie
    // keeps its display size.
    spec.size = evenSize(
        spec.overlays.isEmpty() || request.outputSize.isEmpty() ? display : request.outputSize);
  } else {
    // crf stays 0 here, which selects the average bit rate. Unlike the Standard route, a requested
    // size is used even without overlays.
    spec.videoBitRate = 2300000, spec.profile = QStringLiteral("high"), spec.level = 40;
    spec.audioBitRate = 128000, spec.audioSampleRate = 44100, spec.audioChannels = 2;
    spec.size = evenSize(request.outputSize.isEmpty() ? display : request.outputSize);
  }
  MediaResult result =
      writeInto(request.output, QStringLiteral("mp4"), control, [&](const QString &path) {
        spec.output = path;
        return engine->transcode(spec, control);
      });
  // writeInto() knows only the path, so the route taken is added here.
  if (result)
    return MediaOutput{result->path, route};
  qCInfo(lcMedia).noquote() << "Video annotation failed" << result.error().message;
  return result;
}

MediaResult MediaEngine::imagesToMovie(const ImagesToMovieRequest &request, JobControl &control) {
  if (!request.image || request.durations.isEmpty())
    return invalid(QStringLiteral("There are no images to make a movie of."));
  // Fractions of a pixel are cut off, so a side of 0.9 becomes 0 and is refused below.
  const QSize picture(int(request.size.width()), int(request.size.height()));
  if (picture.width() < 1 || picture.height() < 1 || picture.width() > 16384 ||
      picture.height() > 16384)
    return invalid(QStringLiteral("The movie size is not usable."));
  ImageMovieSpec spec;
  spec.schedule = slideshowSchedule(request.durations);
  // Images that never show are logged and left out; they do not fail the movie.
  for (int skipped : spec.schedule.skipped)
    qCInfo(lcMedia).noquote()
        << QStringLiteral("error appending image %1 with error.").arg(skipped);
  if (spec.schedule.samples.empty())
    return invalid(QStringLiteral("Every image lasts less than a second: nothing to write."));
  MediaError error;
  MediaBackend *engine = backend(&error);
  if (!engine)
    return error;
  spec.pictureSize = picture;
  // Odd sides grow by one, so 641 becomes 642 and no picture row or column is lost; pictureSize
  // keeps the 641.
  spec.size =
      QSize(picture.width() + (picture.width() & 1), picture.height() + (picture.height() & 1));
  spec.background = request.background;
  spec.image = request.image;
  spec.imageCount = int(request.durations.size());
  const QString ext =
      request.output.extension.isEmpty() ? QStringLiteral("mp4") : request.output.extension;
  // Any extension other than mp4 gives a QuickTime file. The same `ext` is passed to writeInto(),
  // so name and container agree.
  spec.mp4 = ext.compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0;
  qCInfo(lcMedia) << "Start building video from defined frames.";
  MediaResult result = writeInto(request.output, ext, control, [&](const QString &path) {
    spec.output = path;
    return engine->encodeImages(spec, control);
  });
  if (result)
    qCInfo(lcMedia).noquote() << "Successfully closed video writer at path =>" << result->path;
  return result;
}

MediaResult MediaEngine::writeGif(const GifRequest &request, JobControl &control) {
  if (!request.image || request.durations.isEmpty())
    return invalid(QStringLiteral("There are no frames to make a GIF of."));
  // GIF stores its width and height in 16 bits each.
  if (request.size.width() < 1 || request.size.height() < 1 || request.size.width() > 65535 ||
      request.size.height() > 65535)
    return invalid(QStringLiteral("The GIF size is not usable."));
  MediaError error;
  MediaBackend *engine = backend(&error);
  if (!engine)
    return error;
  GifSpec spec;
  spec.size = request.size;
  spec.background = request.background;
  spec.image = request.image;
  spec.loopCount = std::clamp(request.loopCount, 0, 65535);
  // Seconds become rounded hundredths: 0.04 gives 4 and 0.125 gives 13. Negative and non-finite
  // values give 0, and long ones stop at 65535.
  for (double seconds : request.durations)
    spec.delays.push_back(
        std::isfinite(seconds) ? int(std::clamp(std::lround(seconds * 100), 0L, 65535L)) : 0);
  return writeInto(request.output, QStringLiteral("gif"), control, [&](const QString &path) {
    spec.output = path;
    return engine->encodeGif(spec, control);
  });
}

std::shared_ptr<MediaJob> MediaEngine::startConvertToMp4(ConvertRequest request,
                                                         MediaJob::Done done,
                                                         JobControl::ProgressFn progress) {
  // The request moves into the lambda, so the job does not depend on the caller's object.
  return MediaJob::start([r = std::move(request)](JobControl &c) { return convertToMp4(r, c); },
                         std::move(done), std::move(progress));
}

std::shared_ptr<MediaJob> MediaEngine::startExportAnnotated(ExportRequest request,
                                                            MediaJob::Done done,
                                                            JobControl::ProgressFn progress) {
  return MediaJob::start([r = std::move(request)](JobControl &c) { return exportAnnotated(r, c); },
                         std::move(done), std::move(progress));
}

std::shared_ptr<MediaJob> MediaEngine::startImagesToMovie(ImagesToMovieRequest request,
                                                          MediaJob::Done done,
                                                          JobControl::ProgressFn progress) {
  // The image source travels with the job, so whatever it refers to has to last until the job
  // ends.
  return MediaJob::start([r = std::move(request)](JobControl &c) { return imagesToMovie(r, c); },
                         std::move(done), std::move(progress));
}

std::shared_ptr<MediaJob> MediaEngine::startWriteGif(GifRequest request, MediaJob::Done done,
                                                     JobControl::ProgressFn progress) {
  return MediaJob::start([r = std::move(request)](JobControl &c) { return writeGif(r, c); },
                         std::move(done), std::move(progress));
}

} // namespace platform::media
