#pragma once

#include <QDateTime>
#include <QString>

// Where the maker's files go and what they are called.
namespace MakerFileNames {

// ~/Documents/Korvel/AnnotateVideo: quick-shared GIFs and movies.
QString exportFolder();

// The quick share's file name without extension: the stored name when it
// has one (reduced to a plain file name, a ".gif" or ".mp4" ending dropped
// since the extension is added again), otherwise "Korvel" and the whole
// seconds since 1 January 2001 (UTC).
QString quickShareBaseName(const QString &storedName, const QDateTime &now);

// The save panel's choice with the chosen format's extension in place of
// its own: "clip.png" with GIF chosen is "clip.gif".
QString withExtension(const QString &chosenPath, const QString &extension);

} // namespace MakerFileNames
