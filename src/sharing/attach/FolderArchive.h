#pragma once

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

// Writes the archive of folder at zipPath, which must not exist yet (the
// file is created 0600). Entries are named relative to the folder, with
// "/" between levels; every sub-folder has its own entry ("sub/"), so empty
// ones are kept; hidden files are kept, the hidden system files above are
// not; links to folders are not followed. Answers "" on success, else what
// went wrong (the archive is then removed).
QString zipFolder(const QString &folder, const QString &zipPath);

} // namespace FolderArchive
