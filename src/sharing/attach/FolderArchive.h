#pragma once

#include <QList>
#include <QString>

// Folders shared as one file: the whole tree zipped (deflate level 9) into
// a private folder; the caller deletes the archive once it is uploaded.
namespace FolderArchive {

// "Archives" in the application-support folder, created private (0700).
// Empty when it cannot be made.
QString archivesFolder();

// "<folder name without extension>_<stamp>_<sequence>.zip".
QString archiveName(const QString &folder, qint64 stamp, int sequence);

// Names the archive leaves out: desktop bookkeeping files such as
// ".DS_Store", "Thumbs.db" and "desktop.ini".
bool isHiddenSystemFile(const QString &name);

// Why an entry of a folder stays out of its archive. A link is followed only
// to a regular file inside the folder; nothing outside the folder is read.
enum class LeftOutReason {
  LinkOutside, // a link to something outside the folder
  FolderLink,  // a link to a folder (it could lead round in a loop)
  BrokenLink,  // a link to nothing
  LinkLoop,    // a link that leads back to itself
  NotAFile,    // a pipe, socket or device
};

struct LeftOut {
  QString entry; // relative to the folder, "/" between levels
  LeftOutReason reason = LeftOutReason::NotAFile;
};

QString leftOutReasonText(LeftOutReason reason);
// "Some items of the folder "<name>" were left out of its archive:" and one
// line per entry with its reason; empty when nothing was left out.
QString leftOutMessage(const QString &folder, const QList<LeftOut> &leftOut);

// Writes the archive of folder at zipPath, which must not exist yet (the
// file is created 0600). Entries are named relative to the folder, with
// "/" between levels; every sub-folder has its own entry ("sub/"), so empty
// ones are kept; hidden files are kept, the hidden system files above are
// not; the entries of LeftOutReason are not archived and are listed in
// leftOut. Answers "" on success, else what went wrong (the archive is then
// removed).
QString zipFolder(const QString &folder, const QString &zipPath, QList<LeftOut> *leftOut = nullptr);

} // namespace FolderArchive
