#include "sharing/attach/FolderArchive.h"

#include "platform/Folders.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <minizip/zip.h>
#include <zlib.h>

namespace FolderArchive {

namespace {

constexpr int kLanguageEncodingFlag = 1 << 11; // entry names are UTF-8
constexpr qint64 kChunk = 1 << 20;

zip_fileinfo entryInfo(const QFileInfo &info, bool folder) {
  zip_fileinfo zi{};
  const QDateTime t = info.lastModified();
  zi.tmz_date.tm_sec = uInt(t.time().second());
  zi.tmz_date.tm_min = uInt(t.time().minute());
  zi.tmz_date.tm_hour = uInt(t.time().hour());
  zi.tmz_date.tm_mday = uInt(t.date().day());
  zi.tmz_date.tm_mon = uInt(t.date().month() - 1);
  zi.tmz_date.tm_year = uInt(t.date().year());
  // Unix mode in the high half, the DOS folder bit in the low one.
  const uLong mode = folder ? 040755u : 0100644u;
  zi.external_fa = (mode << 16) | (folder ? 0x10u : 0u);
  return zi;
}

QString addEntry(zipFile zf, const QString &name, const QFileInfo &info, bool folder) {
  const QByteArray entry = name.toUtf8();
  zip_fileinfo zi = entryInfo(info, folder);
  const int zip64 = !folder && info.size() >= 0xffffffffLL ? 1 : 0;
  // Version made by: 3 (Unix) in the high byte, 2.0 (20) in the low one.
  if (zipOpenNewFileInZip4_64(zf, entry.constData(), &zi, nullptr, 0, nullptr, 0, nullptr,
                              folder ? 0 : Z_DEFLATED, folder ? 0 : 9, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                              Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, kLanguageEncodingFlag,
                              zip64) != ZIP_OK)
    return QStringLiteral("could not add %1").arg(name);
  if (!folder) {
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
      zipCloseFileInZip(zf);
      return QStringLiteral("could not read %1").arg(name);
    }
    QByteArray buffer;
    while (!file.atEnd()) {
      buffer = file.read(kChunk);
      if (buffer.isEmpty() && file.error() != QFileDevice::NoError) {
        zipCloseFileInZip(zf);
        return QStringLiteral("could not read %1").arg(name);
      }
      if (zipWriteInFileInZip(zf, buffer.constData(), unsigned(buffer.size())) != ZIP_OK) {
        zipCloseFileInZip(zf);
        return QStringLiteral("could not write %1").arg(name);
      }
    }
  }
  if (zipCloseFileInZip(zf) != ZIP_OK)
    return QStringLiteral("could not write %1").arg(name);
  return {};
}

} // namespace

QString archivesFolder() {
  const QString folder = platform::Folders::applicationSupport() + QStringLiteral("/Archives");
  return platform::Folders::ensureFolder(folder, 0700) ? folder : QString();
}

QString archiveName(const QString &folder, qint64 stamp, int sequence) {
  QString base = QFileInfo(QDir::cleanPath(folder)).fileName();
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  if (dot > 0)
    base.truncate(dot);
  return QStringLiteral("%1_%2_%3.zip").arg(base).arg(stamp).arg(sequence);
}

bool isHiddenSystemFile(const QString &name) {
  return name.endsWith(QLatin1String(".DS_Store")) ||
         name.compare(QLatin1String("Thumbs.db"), Qt::CaseInsensitive) == 0 ||
         name.compare(QLatin1String("desktop.ini"), Qt::CaseInsensitive) == 0;
}

QString zipFolder(const QString &folder, const QString &zipPath) {
  const QFileInfo root(folder);
  if (!root.isDir() || !root.isReadable())
    return QStringLiteral("the folder could not be read");
  {
    QFile create(zipPath);
    if (!create.open(QIODevice::WriteOnly | QIODevice::NewOnly))
      return QStringLiteral("the archive could not be created");
    create.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  zipFile zf = zipOpen64(QFile::encodeName(zipPath).constData(), APPEND_STATUS_CREATE);
  if (!zf) {
    QFile::remove(zipPath);
    return QStringLiteral("the archive could not be created");
  }
  const QDir base(root.absoluteFilePath());
  QString error;
  QDirIterator it(base.path(),
                  QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  QStringList entries;
  while (it.hasNext()) {
    it.next();
    entries << it.filePath();
  }
  entries.sort(); // a stable order: parents before their contents
  for (const QString &path : std::as_const(entries)) {
    const QFileInfo info(path);
    const QString relative = base.relativeFilePath(path);
    bool skip = false;
    for (const QString &part : relative.split(QLatin1Char('/')))
      skip = skip || isHiddenSystemFile(part);
    if (skip)
      continue;
    if (info.isSymLink() && info.isDir())
      continue; // not followed: it may lead out of the folder or round in a loop
    if (info.isDir() && !(info.isReadable() && info.isExecutable()))
      error = QStringLiteral("could not read %1").arg(relative); // its contents would be lost
    else if (info.isDir())
      error = addEntry(zf, relative + QLatin1Char('/'), info, true);
    else if (info.isFile())
      error = addEntry(zf, relative, info, false);
    else
      continue; // sockets, devices, broken links
    if (!error.isEmpty())
      break;
  }
  if (zipClose(zf, nullptr) != ZIP_OK && error.isEmpty())
    error = QStringLiteral("the archive could not be written");
  if (!error.isEmpty())
    QFile::remove(zipPath);
  return error;
}

} // namespace FolderArchive
