#pragma once

#include "output/maker/GifGraphicsModel.h"

#include <QList>
#include <QString>
#include <QStringList>

// Frames from files the user chose or dropped. Every file is checked on
// its own (it exists, it is a picture, it is not in a trash folder) and the
// files together may not take the maker's size total above 1 GB
// (1,024,000,000 bytes, counted in millions of bytes as bytes / 1000 / 1000).
// The first file that would pass the limit is left out with every file after
// it. Nothing here touches widgets: the maker runs it on a worker thread.
namespace FrameIntake {

constexpr double kLimitMegabytes = 1024.0;

struct Skipped {
  QString path;
  QString reason; // "not found", "not an image", "in the trash", "could not be read"
};

struct Plan {
  QStringList accepted;   // in the given order
  QList<Skipped> skipped; // failed a check (not counted against the limit)
  bool overLimit = false; // the walk stopped at the 1 GB limit
  QStringList leftOver;   // the file that passed the limit and those after it
};

// Checks the paths in order, starting from `startMegabytes` already in the maker.
Plan plan(const QStringList &paths, double startMegabytes);

struct Built {
  QList<GifFramePtr> frames;
  QList<Skipped> skipped; // accepted files that did not decode
};
// Loads the accepted files into frames (2 seconds each, thumbnails made).
Built build(const QStringList &paths);

// Whether the path lies in a trash folder of this user: the home trash
// ($XDG_DATA_HOME/Trash) or a volume's ".Trash-<uid>" / ".Trash/<uid>".
bool isInTrash(const QString &path);

// The message for the user: the 1 GB limit and the files that were skipped,
// one per line; empty when everything was added.
QString userMessage(bool overLimit, const QList<Skipped> &skipped);

} // namespace FrameIntake
