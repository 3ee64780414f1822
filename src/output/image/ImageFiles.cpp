/*
 * Turns flattened captures and finished movies into files by two routes. History and drag files go
 * through writeNewFile, which picks a free name and never replaces a file; files at a place the
 * user chose go through QSaveFile, which replaces the target only on commit. PNG bytes come from
 * pngData on both routes, and each writer hands back a Written with either a path or an error. The
 * only state kept between calls is the record of the last history file, which the history writers
 * set and keepInHistory compares against.
 */
#include "output/image/ImageFiles.h"

#include "output/image/PngEncoder.h"
#include "platform/Folders.h"
#include "platform/UnixSignals.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>

namespace ImageFiles {

namespace {

// Maps octal mode bits to Qt's flags one by one; only read and write bits are looked at. 0644
// gives owner read and write plus group and other read, 0600 the owner pair alone.
QFileDevice::Permissions permissionsFor(int mode) {
  QFileDevice::Permissions p;
  if (mode & 0400)
    p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
  if (mode & 0200)
    p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
  if (mode & 0040)
    p |= QFileDevice::ReadGroup;
  if (mode & 0020)
    p |= QFileDevice::WriteGroup;
  if (mode & 0004)
    p |= QFileDevice::ReadOther;
  if (mode & 0002)
    p |= QFileDevice::WriteOther;
  return p;
}

Written failure(const QString &error) {
  return {QString(), error};
}

} // namespace

// The text resolves to whole seconds and holds no slash, so it passes safeBaseName unchanged. Two
// captures within one second get the same text, and writeNewFile then tells them apart by number.
QString dateText(const QDateTime &local) {
  return local.toString(QStringLiteral("dd-MM-yyyy-HH-mm-ss"));
}

QString defaultDocumentName(const QDateTime &local) {
  return platform::Folders::bundleName() + QLatin1Char('_') + dateText(local);
}

QString historyFolder() {
  return platform::Folders::documents();
}

QString safeBaseName(const QString &name) {
  QString base = name;
  // Control characters go first, so that a name such as a dot, a newline and a dot has already
  // become ".." when it is compared below.
  base.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
  const int slash = base.lastIndexOf(QLatin1Char('/'));
  // "a/b/Demo" becomes "Demo"; "shots/" leaves nothing and is refused below.
  if (slash >= 0)
    base = base.mid(slash + 1);
  if (base.trimmed().isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
    return {};
  return base;
}

QByteArray pngData(const QImage &image) {
  return PngEncoder::encode(image);
}

Written writeNewFile(const QString &folder, const QString &stem, const QString &suffix,
                     const QByteArray &bytes, int mode) {
  const QString safeStem = safeBaseName(stem);
  if (safeStem.isEmpty())
    return failure(QObject::tr("The file name \"%1\" cannot be used.").arg(stem));
  if (bytes.isEmpty())
    return failure(QObject::tr("There was nothing to write."));
  if (!QDir().mkpath(folder))
    return failure(QObject::tr("The folder %1 could not be made.").arg(folder));
  // The bytes go into a temporary file of the same folder first, which is
  // then moved to a free name: a reader never sees half a file, and a name
  // that is taken meanwhile is never replaced (the move refuses it).
  QTemporaryFile part(folder + QStringLiteral("/.korvel-XXXXXX.part"));
  if (!part.open())
    return failure(
        QObject::tr("A file could not be made in %1: %2.").arg(folder, part.errorString()));
  // QTemporaryFile creates its file for the owner alone, so the wanted mode has to be set
  // explicitly. Doing it before the move means the final name appears with its permissions already
  // in place.
  part.setPermissions(permissionsFor(mode));
  // write() may only fill a buffer, so a full disk can first show at flush(). On this and every
  // later failure the destructor of part removes the temporary file.
  if (part.write(bytes) != bytes.size() || !part.flush())
    return failure(QObject::tr("The file could not be written: %1.").arg(part.errorString()));
  part.close();
  // Tries up to 999 names: for "Demo" and ".png" these are "Demo.png", "Demo (2).png" and so on to
  // "Demo (999).png".
  for (int n = 1; n < 1000; ++n) {
    const QString name =
        n == 1 ? safeStem + suffix : QStringLiteral("%1 (%2)%3").arg(safeStem).arg(n).arg(suffix);
    const QString target = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(target))
      continue;
    if (part.rename(target)) {
      // After the move, part refers to the final name; left on, auto-removal would delete the
      // finished file on return.
      part.setAutoRemove(false);
      return {target, QString()};
    }
    // A failed move with the target now present means another writer took the name after the check
    // above, so the next number is tried. With no target there, the move itself failed and another
    // number would not help.
    if (!QFileInfo::exists(target))
      return failure(
          QObject::tr("The file %1 could not be made: %2.").arg(target, part.errorString()));
  }
  return failure(QObject::tr("No free file name was found for %1 in %2.").arg(stem, folder));
}

namespace {
// The history file this process wrote last, and a digest of its bytes (main
// thread). A digest, not the bytes: an 8K capture's PNG is not held for the
// rest of the session.
struct LastHistoryFile {
  QString path;
  QByteArray digest;
};
LastHistoryFile &lastHistoryFile() {
  static LastHistoryFile last;
  return last;
}

QByteArray digestOf(const QByteArray &bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

platform::QuitHold holdFor(const QImage &image) {
  // A quit on the session's signal lets the capture be written first.
  return platform::QuitHold(QObject::tr("a %1x%2 capture being written to %3")
                                .arg(image.width())
                                .arg(image.height())
                                .arg(historyFolder()));
}

// Shared end of both history writers. The record changes only after a successful write, so a
// failed one leaves the previous path and digest paired.
Written writeHistoryPng(const QByteArray &png, const QString &name, const QDateTime &now) {
  if (png.isEmpty())
    return failure(QObject::tr("The capture could not be turned into a PNG image."));
  const QString stem = name.isEmpty() ? dateText(now) : name;
  Written w = writeNewFile(historyFolder(), stem, QStringLiteral(".png"), png);
  if (w.ok())
    lastHistoryFile() = {w.path, digestOf(png)};
  return w;
}
} // namespace

Written saveToHistory(const QImage &image, const QString &name, const QDateTime &now) {
  // Held as a local, so it spans both the encode and the write and ends on return.
  const platform::QuitHold hold = holdFor(image);
  return writeHistoryPng(pngData(image), name, now);
}

Written keepInHistory(const QImage &image, const QDateTime &now) {
  const platform::QuitHold hold = holdFor(image);
  const QByteArray png = pngData(image);
  const LastHistoryFile &last = lastHistoryFile();
  // The digest of the new PNG is compared first, so the old file is read only when it could match.
  // Reading it back catches a file that was deleted or changed since; then a new one is written. A
  // match returns the old path, whatever name that file was given.
  if (!png.isEmpty() && !last.path.isEmpty() && last.digest == digestOf(png)) {
    QFile file(last.path);
    if (file.open(QIODevice::ReadOnly) && digestOf(file.readAll()) == last.digest)
      return {last.path, QString()}; // already there, byte for byte
  }
  return writeHistoryPng(png, QString(), now);
}

// DragOut calls this on a worker thread, so it must stay clear of lastHistoryFile(), which belongs
// to the main thread.
Written writeDragFile(const QImage &image, const QDateTime &now) {
  const QString folder = platform::Folders::privateTemp();
  if (folder.isEmpty())
    return failure(QObject::tr("There is no private temporary folder to write the image to."));
  const QByteArray png = pngData(image);
  if (png.isEmpty())
    return failure(QObject::tr("The capture could not be turned into a PNG image."));
  return writeNewFile(folder, defaultDocumentName(now), QStringLiteral(".png"), png, 0600);
}

QByteArray formatForPath(const QString &path) {
  // Only the last extension counts, in any case: "Shot.JPG" gives "jpeg". Folding the short
  // spellings lets saveImageAs test for one JPEG name.
  QByteArray ext = QFileInfo(path).suffix().toLower().toLatin1();
  if (ext == "jpg")
    ext = "jpeg";
  if (ext == "tif")
    ext = "tiff";
  if (ext.isEmpty() || !QImageWriter::supportedImageFormats().contains(ext))
    return {};
  return ext;
}

QString imageTargetPath(const QString &chosen) {
  if (chosen.isEmpty())
    return {};
  if (QFileInfo(chosen).suffix().isEmpty())
    return chosen + QStringLiteral(".png");
  // "Demo.jpg" stays as it is, while "Demo.v2" becomes "Demo.v2.png" because "v2" is no writable
  // format.
  return formatForPath(chosen).isEmpty() ? chosen + QStringLiteral(".png") : chosen;
}

QString movieTargetPath(const QString &chosen) {
  if (chosen.isEmpty())
    return {};
  // Unlike for images, any extension is kept: "clip" becomes "clip.mp4", "clip.v2" stays.
  // saveMovieAs copies bytes without converting them, whatever the extension.
  return QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".mp4") : chosen;
}

Written saveImageAs(const QImage &image, const QString &chosen) {
  const QString target = imageTargetPath(chosen);
  if (target.isEmpty() || QFileInfo(target).fileName().isEmpty())
    return failure(QObject::tr("No file was chosen."));
  if (image.isNull())
    return failure(QObject::tr("There is no image to save."));
  // Taken from the completed target, not from chosen, so a name that just gained ".png" is encoded
  // as PNG.
  const QByteArray format = formatForPath(target);
  QSaveFile file(target);
  if (!file.open(QIODevice::WriteOnly))
    return failure(QObject::tr("%1 could not be written: %2.").arg(target, file.errorString()));
  // PNG goes through the same encoder as the history files; the other formats use Qt's writer
  // below.
  if (format == "png") {
    const QByteArray png = pngData(image);
    if (png.isEmpty() || file.write(png) != png.size()) {
      file.cancelWriting();
      return failure(QObject::tr("%1 could not be written: %2.")
                         .arg(target, png.isEmpty() ? QObject::tr("the image could not be encoded")
                                                    : file.errorString()));
    }
    if (!file.commit())
      return failure(QObject::tr("%1 could not be written: %2.").arg(target, file.errorString()));
    return {target, QString()};
  }
  QImageWriter writer(&file, format);
  // JPEG has no alpha: flatten onto white rather than black.
  QImage out = image;
  if (format == "jpeg" && image.hasAlphaChannel()) {
    out = QImage(image.size(), QImage::Format_RGB32);
    // Without the same ratio the drawing would be scaled: a 200x100 image at ratio 2 covers 100x50
    // units, which fills the canvas only if that has ratio 2 too.
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // writer reads out.
    QPainter(&out).drawImage(0, 0, image);
  }
  if (!writer.write(out)) {
    file.cancelWriting();
    return failure(QObject::tr("%1 could not be written: %2.").arg(target, writer.errorString()));
  }
  if (!file.commit())
    return failure(QObject::tr("%1 could not be written: %2.").arg(target, file.errorString()));
  return {target, QString()};
}

Written saveMovieAs(const QString &movie, const QString &chosen) {
  const QString target = movieTargetPath(chosen);
  if (target.isEmpty())
    return failure(QObject::tr("No file was chosen."));
  QFile in(movie);
  if (!in.open(QIODevice::ReadOnly))
    return failure(QObject::tr("The movie %1 could not be read: %2.").arg(movie, in.errorString()));
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly))
    return failure(QObject::tr("%1 could not be written: %2.").arg(target, out.errorString()));
  QByteArray chunk;
  // Reads 1 MiB at a time, so memory use does not grow with the movie: 2.5 MiB takes three reads
  // and an empty fourth that ends the loop.
  while (!(chunk = in.read(1 << 20)).isEmpty()) {
    if (out.write(chunk) != chunk.size()) {
      out.cancelWriting();
      return failure(QObject::tr("%1 could not be written: %2.").arg(target, out.errorString()));
    }
  }
  // read() gives an empty result both at the end and on an error. Without this check a movie cut
  // short by a read error would be committed over the target.
  if (in.error() != QFile::NoError) {
    out.cancelWriting();
    return failure(QObject::tr("The movie %1 could not be read: %2.").arg(movie, in.errorString()));
  }
  if (!out.commit())
    return failure(QObject::tr("%1 could not be written: %2.").arg(target, out.errorString()));
  return {target, QString()};
}

} // namespace ImageFiles
