/*
 * Decides which files can become frames, builds the frames and words the result for the user.
 * plan() checks existence, trash location, format and running size without decoding pixels;
 * build() reads and decodes the files. Both record refused files as a path with a reason, which
 * userMessage() lists. No state is kept between calls, so the caller supplies the starting total.
 */
#include "output/maker/FrameIntake.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

#include <algorithm>

#include <unistd.h>

namespace FrameIntake {
namespace {

QString homeTrash() {
  return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/Trash"));
}

// The added slash keeps a sibling such as /a/Trash2 from counting as inside /a/Trash.
bool isUnder(const QString &path, const QString &folder) {
  return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

bool isInTrash(const QString &path) {
  const QFileInfo info(path);
  // Symbolic links are followed: a link on the desktop to a trashed file is
  // still a trashed file.
  const QString real =
      info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
  // canonicalFilePath() is empty for a path that does not exist, so the trash folder is resolved
  // only if it is there.
  QString trash = homeTrash();
  const QFileInfo trashInfo(trash);
  if (trashInfo.exists())
    trash = trashInfo.canonicalFilePath();
  // The second test uses unresolved paths, so a link lying in the trash counts as trashed even
  // when its target is elsewhere.
  if (isUnder(real, trash) || isUnder(QDir::cleanPath(info.absoluteFilePath()), homeTrash()))
    return true;
  // Other volumes keep their own trash folders. For uid 1000, both
  // /mnt/usb/.Trash-1000/files/a.png and /mnt/usb/.Trash/1000/files/a.png match.
  const QString uid = QString::number(::getuid());
  const QStringList parts = real.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (int i = 0; i < parts.size(); ++i) {
    if (parts[i] == QStringLiteral(".Trash-") + uid)
      return true;
    if (parts[i] == QStringLiteral(".Trash") && i + 1 < parts.size() && parts[i + 1] == uid)
      return true;
  }
  return false;
}

Plan plan(const QStringList &paths, double startMegabytes) {
  Plan result;
  double total = startMegabytes;
  for (int i = 0; i < paths.size(); ++i) {
    const QString &path = paths.at(i);
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
      result.skipped.append({path, QStringLiteral("not found")});
      continue;
    }
    if (isInTrash(path)) {
      result.skipped.append({path, QStringLiteral("in the trash")});
      continue;
    }
    // The format is read from the file's first bytes, not its name.
    if (QImageReader::imageFormat(path).isEmpty()) {
      result.skipped.append({path, QStringLiteral("not an image")});
      continue;
    }
    // Megabytes are decimal here: a file of 2,500,000 bytes adds 2.5. Skipped files add nothing.
    const double next = total + double(info.size()) / 1000.0 / 1000.0;
    // Reaching the limit exactly is allowed. The first file beyond it ends the plan: it and all
    // later paths go to leftOver unchecked, even if a smaller one would still fit.
    if (next > kLimitMegabytes) {
      result.overLimit = true;
      result.leftOver = paths.mid(i);
      break;
    }
    total = next;
    result.accepted.append(path);
  }
  return result;
}

Built build(const QStringList &paths) {
  Built result;
  for (const QString &path : paths) {
    // The file's bytes are what the frame keeps; the pixels are decoded
    // here once for the thumbnail and again whenever they are needed.
    QFile file(path);
    // A file that cannot be opened gives empty bytes, which fail to decode below, so it ends up in
    // skipped as well.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file, such as an EXIF rotation; it must be set before
    // read().
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
      result.skipped.append({path, QStringLiteral("could not be read")});
      continue;
    }
    result.frames.append(
        GifGraphicsModel::make(image, GifGraphicsModel::kDefaultDuration, path, bytes));
  }
  return result;
}

// The text is empty when the limit was not hit and nothing was skipped.
QString userMessage(bool overLimit, const QList<Skipped> &skipped) {
  QStringList lines;
  if (overLimit)
    lines << QStringLiteral("Maximum allowed file size is 1 GB");
  const bool trashed = std::any_of(skipped.begin(), skipped.end(), [](const Skipped &s) {
    // Must match the reason plan() writes, or the trash line is lost.
    return s.reason == QStringLiteral("in the trash");
  });
  if (trashed)
    lines << QStringLiteral("Can't access files from trash directory");
  if (!skipped.isEmpty()) {
    // The blank line is needed only when a general message stands above the file list.
    if (!lines.isEmpty())
      lines << QString();
    lines << QStringLiteral("These files were not added:");
    for (const Skipped &s : skipped)
      lines << QStringLiteral("%1 (%2)").arg(QFileInfo(s.path).fileName(), s.reason);
  }
  return lines.join(QLatin1Char('\n'));
}

} // namespace FrameIntake
