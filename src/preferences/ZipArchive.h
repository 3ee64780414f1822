#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Zip archives over minizip.
namespace ZipArchive {

// Writes a new archive at zipPath holding the given files of baseDir, each
// stored under its path relative to baseDir. A partly written archive is
// removed; false (and error) when anything failed.
bool create(const QString &zipPath, const QString &baseDir, const QStringList &relativeFiles,
            QString *error = nullptr);

// The entry names of an archive in their stored order; nothing when it is
// not a readable zip.
std::optional<QStringList> entryNames(const QString &zipPath);
// One entry's bytes, checked against its CRC; nothing when missing or damaged.
std::optional<QByteArray> readEntry(const QString &zipPath, const QString &name);

} // namespace ZipArchive
