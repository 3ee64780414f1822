/*
 * Packs a folder tree into a zip file with minizip and reports what could not go in. zipFolder
 * creates the file, lists and sorts the whole tree, then passes the entries to addEntry, with
 * links going through resolveLink first. Failures travel as text, where an empty string means
 * success; the first one ends the loop, and the unfinished archive is closed and deleted. Entries
 * left out for a LeftOutReason do not count as failures and are gathered for leftOutMessage.
 */
#include "sharing/attach/FolderArchive.h"

#include "platform/Folders.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <minizip/zip.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cerrno>
#include <optional>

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
  // minizip counts months from 0, so March is 2, while the year goes in whole.
  zi.tmz_date.tm_mon = uInt(t.date().month() - 1);
  zi.tmz_date.tm_year = uInt(t.date().year());
  // Unix mode in the high half, the DOS folder bit in the low one.
  const uLong mode = folder ? 040755u : 0100644u;
  // A file gets 0x81A40000 and a folder 0x41ED0010; the modes are fixed, so a script's execute bit
  // is not carried over.
  zi.external_fa = (mode << 16) | (folder ? 0x10u : 0u);
  return zi;
}

// The file whose bytes go into the archive; `source` is where they are read
// (a link's target inside the folder).
QString addEntry(zipFile zf, const QString &name, const QFileInfo &info, bool folder,
                 const QString &source = {}) {
  const QByteArray entry = name.toUtf8();
  zip_fileinfo zi = entryInfo(info, folder);
  // Must be chosen before any data is written, because it shapes the entry's header: 4294967295
  // bytes or more take the 64-bit form, one byte less does not.
  const int zip64 = !folder && info.size() >= 0xffffffffLL ? 1 : 0;
  // Version made by: 3 (Unix) in the high byte, 2.0 (20) in the low one.
  if (zipOpenNewFileInZip4_64(zf, entry.constData(), &zi, nullptr, 0, nullptr, 0, nullptr,
                              folder ? 0 : Z_DEFLATED, folder ? 0 : 9, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                              Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, kLanguageEncodingFlag,
                              zip64) != ZIP_OK)
    return QStringLiteral("could not add %1").arg(name);
  if (!folder) {
    QFile file(source.isEmpty() ? info.filePath() : source);
    if (!file.open(QIODevice::ReadOnly)) {
      zipCloseFileInZip(zf);
      return QStringLiteral("could not read %1").arg(name);
    }
    QByteArray buffer;
    while (!file.atEnd()) {
      buffer = file.read(kChunk);
      // read answers an empty array both at the end and on failure, so only error tells them
      // apart.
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
  // Closing flushes the last compressed bytes and records the sizes, so a full disk may show up
  // only here.
  if (zipCloseFileInZip(zf) != ZIP_OK)
    return QStringLiteral("could not write %1").arg(name);
  return {};
}

// What a link leads to: the target's canonical path inside the folder, or
// why it is left out.
struct LinkTarget {
  // Empty whenever leftOut is set.
  QString path;
  std::optional<LeftOutReason> leftOut;
};

LinkTarget resolveLink(const QString &link, const QString &canonicalRoot) {
  struct stat st {};
  // stat follows the link to its end; failures other than ELOOP, a denied directory included,
  // count as broken.
  if (::stat(QFile::encodeName(link).constData(), &st) != 0)
    return {{}, errno == ELOOP ? LeftOutReason::LinkLoop : LeftOutReason::BrokenLink};
  if (S_ISDIR(st.st_mode))
    return {{}, LeftOutReason::FolderLink};
  const QString target = QFileInfo(link).canonicalFilePath();
  if (target.isEmpty())
    return {{}, LeftOutReason::BrokenLink};
  // The added slash keeps a sibling out: with the root "/a/docs", the target "/a/docs-old/x" does
  // not match.
  if (!target.startsWith(canonicalRoot + QLatin1Char('/')))
    return {{}, LeftOutReason::LinkOutside};
  if (!S_ISREG(st.st_mode))
    return {{}, LeftOutReason::NotAFile};
  return {target, std::nullopt};
}

} // namespace

QString leftOutReasonText(LeftOutReason reason) {
  switch (reason) {
  case LeftOutReason::LinkOutside:
    return QStringLiteral("it is a link to something outside the folder");
  case LeftOutReason::FolderLink:
    return QStringLiteral("it is a link to a folder, and such links are not followed");
  case LeftOutReason::BrokenLink:
    return QStringLiteral("it is a link to something that does not exist");
  case LeftOutReason::LinkLoop:
    return QStringLiteral("it is a link that leads round in a loop");
  case LeftOutReason::NotAFile:
    return QStringLiteral("it is not a file (a pipe, socket or device)");
  }
  return {};
}

QString leftOutMessage(const QString &folder, const QList<LeftOut> &leftOut) {
  if (leftOut.isEmpty())
    return {};
  // cleanPath drops a trailing slash, which would otherwise leave fileName empty.
  QString text = QStringLiteral("Some items of the folder \u201c%1\u201d were left out of its "
                                "archive:")
                     .arg(QFileInfo(QDir::cleanPath(folder)).fileName());
  for (const LeftOut &l : leftOut)
    text += QStringLiteral("\n%1: %2").arg(l.entry, leftOutReasonText(l.reason));
  return text;
}

QString archivesFolder() {
  const QString folder = platform::Folders::applicationSupport() + QStringLiteral("/Archives");
  return platform::Folders::ensureFolder(folder, 0700) ? folder : QString();
}

QString archiveName(const QString &folder, qint64 stamp, int sequence) {
  QString base = QFileInfo(QDir::cleanPath(folder)).fileName();
  // "photos.old" with stamp 5000 and sequence 1 gives "photos_5000_1.zip"; the leading dot of
  // ".config" is at 0 and stays.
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

QString zipFolder(const QString &folder, const QString &zipPath, QList<LeftOut> *leftOut) {
  const QFileInfo root(folder);
  if (!root.isDir() || !root.isReadable())
    return QStringLiteral("the folder could not be read");
  const QString canonicalRoot = root.canonicalFilePath();
  if (canonicalRoot.isEmpty())
    return QStringLiteral("the folder could not be read");
  const auto leave = [&](const QString &entry, LeftOutReason reason) {
    if (leftOut)
      leftOut->append({entry, reason});
  };
  {
    // NewOnly fails if the path exists, so nothing is overwritten. The block closes the file, with
    // owner-only access set while it is still empty, before minizip opens it again.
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
  // Without FollowSymlinks, linked folders are listed but not entered. System brings in broken
  // links, pipes and the like, so they can be reported.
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
    // Every level of the path is tested, so what lies inside a folder with such a name goes too;
    // these entries are not reported in leftOut.
    for (const QString &part : relative.split(QLatin1Char('/')))
      skip = skip || isHiddenSystemFile(part);
    if (skip)
      continue;
    // Must come before the isDir and isFile tests, which look through a link at its target.
    if (info.isSymLink()) {
      // Followed only to a regular file inside the folder, read at its
      // resolved place: a link never brings in anything from outside.
      const LinkTarget target = resolveLink(path, canonicalRoot);
      if (target.leftOut)
        leave(relative, *target.leftOut);
      else
        error = addEntry(zf, relative, QFileInfo(target.path), false, target.path);
      if (!error.isEmpty())
        break;
      continue;
    }
    // The iterator passes over a folder it cannot list without an error, so the failure has to be
    // raised here.
    if (info.isDir() && !(info.isReadable() && info.isExecutable()))
      error = QStringLiteral("could not read %1").arg(relative); // its contents would be lost
    else if (info.isDir())
      error = addEntry(zf, relative + QLatin1Char('/'), info, true);
    else if (info.isFile())
      error = addEntry(zf, relative, info, false);
    else
      leave(relative, LeftOutReason::NotAFile);
    if (!error.isEmpty())
      break;
  }
  // Runs after an error as well, since it releases the archive handle; it also writes the central
  // directory, and an earlier error keeps precedence.
  if (zipClose(zf, nullptr) != ZIP_OK && error.isEmpty())
    error = QStringLiteral("the archive could not be written");
  if (!error.isEmpty())
    QFile::remove(zipPath);
  return error;
}

} // namespace FolderArchive
