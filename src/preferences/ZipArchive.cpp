/*
 * Writes and reads zip archives through minizip, with file names converted to UTF-8 for the
 * entries. create streams each file into a new archive and deletes the result if any step fails,
 * keeping the first problem as the message. entryNames and readEntry each open the archive anew
 * and close it before returning, so no handle is shared between calls.
 */
#include "preferences/ZipArchive.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <unzip.h>
#include <zip.h>

namespace ZipArchive {

namespace {

zip_fileinfo infoFor(const QFileInfo &file) {
  zip_fileinfo info{};
  const QDateTime t = file.lastModified();
  info.tmz_date.tm_sec = uInt(t.time().second());
  info.tmz_date.tm_min = uInt(t.time().minute());
  info.tmz_date.tm_hour = uInt(t.time().hour());
  info.tmz_date.tm_mday = uInt(t.date().day());
  // minizip counts months from 0, while QDate counts from 1: January is stored as 0.
  info.tmz_date.tm_mon = uInt(t.date().month() - 1);
  info.tmz_date.tm_year = uInt(t.date().year());
  return info;
}

bool fail(QString *error, const QString &text) {
  if (error)
    *error = text;
  return false;
}

} // namespace

bool create(const QString &zipPath, const QString &baseDir, const QStringList &relativeFiles,
            QString *error) {
  // Removing the old file first means that a failure leaves no archive at zipPath, not even the
  // previous one.
  QFile::remove(zipPath);
  zipFile zf = zipOpen64(QFile::encodeName(zipPath).constData(), APPEND_STATUS_CREATE);
  if (!zf)
    return fail(error, QStringLiteral("Cannot create %1.").arg(zipPath));
  bool ok = true;
  QString problem;
  for (const QString &name : relativeFiles) {
    QFile in(baseDir + QLatin1Char('/') + name);
    if (!in.open(QIODevice::ReadOnly)) {
      ok = false;
      problem = QStringLiteral("Cannot read %1.").arg(name);
      break;
    }
    const zip_fileinfo info = infoFor(QFileInfo(in));
    // The bytes need a named variable because the call below takes a plain pointer to them. Its
    // last argument turns on the zip64 format for an entry whose size does not fit the 32-bit
    // field.
    const QByteArray entry = name.toUtf8();
    // Bit 11: the entry name is UTF-8.
    if (zipOpenNewFileInZip4_64(zf, entry.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1 << 11,
                                in.size() >= 0xffffffffLL ? 1 : 0) != ZIP_OK) {
      ok = false;
      problem = QStringLiteral("Cannot add %1.").arg(name);
      break;
    }
    // Files go through in pieces of 64 KiB, so a large one is not held in memory. An empty file
    // skips the loop and becomes an empty entry.
    while (ok && !in.atEnd()) {
      const QByteArray chunk = in.read(1 << 16);
      if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
        ok = false;
        problem = QStringLiteral("Cannot read %1.").arg(name);
      } else if (zipWriteInFileInZip(zf, chunk.constData(), unsigned(chunk.size())) != ZIP_OK) {
        ok = false;
        problem = QStringLiteral("Cannot write %1 into the archive.").arg(name);
      }
    }
    // The entry is closed after a failed read or write as well; testing ok afterwards keeps the
    // earlier, more exact message.
    if (zipCloseFileInZip(zf) != ZIP_OK && ok) {
      ok = false;
      problem = QStringLiteral("Cannot finish %1 in the archive.").arg(name);
    }
    if (!ok)
      break;
  }
  // Reached from every break above, so the archive handle is released before the file is removed.
  if (zipClose(zf, nullptr) != ZIP_OK && ok) {
    ok = false;
    problem = QStringLiteral("Cannot finish %1.").arg(zipPath);
  }
  if (!ok) {
    QFile::remove(zipPath);
    return fail(error, problem);
  }
  QFile::setPermissions(zipPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return true;
}

std::optional<QStringList> entryNames(const QString &zipPath) {
  unzFile uf = unzOpen64(QFile::encodeName(zipPath).constData());
  if (!uf)
    return std::nullopt;
  QStringList names;
  int rc = unzGoToFirstFile(uf);
  while (rc == UNZ_OK) {
    char name[1024];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      unzClose(uf);
      return std::nullopt;
    }
    names << QString::fromUtf8(name);
    rc = unzGoToNextFile(uf);
  }
  unzClose(uf);
  // Stopping for another reason than the end of the list means a damaged directory, so the names
  // gathered so far are not returned.
  if (rc != UNZ_END_OF_LIST_OF_FILE)
    return std::nullopt;
  return names;
}

std::optional<QByteArray> readEntry(const QString &zipPath, const QString &name) {
  unzFile uf = unzOpen64(QFile::encodeName(zipPath).constData());
  if (!uf)
    return std::nullopt;
  std::optional<QByteArray> out;
  // The last argument asks for a case-sensitive match: "Data.txt" does not find "data.txt".
  if (unzLocateFile(uf, name.toUtf8().constData(), 1) == UNZ_OK &&
      unzOpenCurrentFile(uf) == UNZ_OK) {
    QByteArray data;
    char buf[1 << 14];
    int n = 0;
    // A positive count is data, 0 is the end of the entry and a negative count is an error, which
    // the test of n below turns into no result.
    while ((n = unzReadCurrentFile(uf, buf, sizeof buf)) > 0)
      data.append(buf, n);
    // Closing checks the CRC once the whole entry was read.
    if (unzCloseCurrentFile(uf) == UNZ_OK && n == 0)
      out = data;
  }
  unzClose(uf);
  return out;
}

} // namespace ZipArchive
