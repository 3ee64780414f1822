#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

// Where the editor's flattened capture goes as a file: the history folder,
// a place chosen in the save panel, the drag-out file. Every write either
// leaves the complete file under a name nobody else had, or reports why it
// could not; a path is never handed on for a file that was not written.
namespace ImageFiles {

struct Written {
  QString path;  // the file written (empty on failure)
  QString error; // why nothing was written (empty on success)
  bool ok() const { return error.isEmpty() && !path.isEmpty(); }
};

// "dd-MM-yyyy-HH-mm-ss" of a local time: names history PNGs, drag-out files
// and default upload names.
QString dateText(const QDateTime &local = QDateTime::currentDateTime());
// The bundle name, "_" and the date text ("Korvel_17-12-2026-09-30-00").
QString defaultDocumentName(const QDateTime &local = QDateTime::currentDateTime());

// The history folder (~/Documents/Korvel).
QString historyFolder();

// A name that can only name a file inside the folder it is joined to: the
// last path component, with control characters dropped. Empty for "", ".",
// "..", "/" and anything that comes to one of them.
QString safeBaseName(const QString &name);

// PNG bytes of an image (empty when it cannot be encoded).
QByteArray pngData(const QImage &image);

// Writes bytes to folder/<stem><suffix> created exclusively; when that name
// is taken, "<stem> (2)<suffix>", "<stem> (3)<suffix>"... so an earlier
// file is never replaced. The file appears complete or not at all (written
// under a temporary name in the same folder, then moved into place without
// replacing anything). mode: the new file's permissions (octal, 0644 style).
Written writeNewFile(const QString &folder, const QString &stem, const QString &suffix,
                     const QByteArray &bytes, int mode = 0644);

// A PNG of the image in the history folder named by the date text of now,
// or by `name` (reduced to a safe base name) when given.
Written saveToHistory(const QImage &image, const QString &name = QString(),
                      const QDateTime &now = QDateTime::currentDateTime());

// Keeps the image in the history folder: the last history file this process
// wrote when it still holds exactly these PNG bytes (a failed upload wrote
// it), else a new one as saveToHistory() makes it.
Written keepInHistory(const QImage &image, const QDateTime &now = QDateTime::currentDateTime());

// The drag-out file: a PNG named by the bundle name and the date text in
// the private temporary folder, mode 0600.
Written writeDragFile(const QImage &image, const QDateTime &now = QDateTime::currentDateTime());

// The target of the image save panel: a name without an extension gets
// ".png"; a name whose extension is an image format this program writes
// keeps it (the bytes follow it: ".jpg" gets JPEG); any other extension
// gets ".png" appended.
QString imageTargetPath(const QString &chosen);
// The image format a path's extension asks for ("png", "jpeg", ...).
QByteArray formatForPath(const QString &path);
// The movie save panel's target: ".mp4" appended to a name without extension.
QString movieTargetPath(const QString &chosen);

// Encodes the image for the target's format and writes it there. The save
// panel has asked before an existing file is replaced; the replacement is
// atomic (the old file stays whole if the write fails).
Written saveImageAs(const QImage &image, const QString &chosen);
// Copies a movie to a chosen place (atomic replace, streamed).
Written saveMovieAs(const QString &movie, const QString &chosen);

} // namespace ImageFiles
