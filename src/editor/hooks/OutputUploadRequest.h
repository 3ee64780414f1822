#pragma once

#include <QString>
#include <QUrl>

// What the user chose for one upload, taken when the output command starts
// and carried by value through the export (a movie, a GIF) to the upload
// window, so that a second command meanwhile cannot change it.
struct OutputUploadRequest {
  // The name chosen for the upload; empty: the output's own name. For a
  // movie export it names the exported file, for the upload window the
  // stored file (a base name such as "Demo.mp4").
  QString name;
  // Comma-joined tags, sent once the upload has succeeded; empty: none.
  QString tags;
  // Mail the link instead of only putting it on the clipboard.
  bool sendLink = false;
  // The movie the editor was opened with, when the output came from one: a
  // movie that needs converting before the upload takes its preset.
  QUrl source;

  bool operator==(const OutputUploadRequest &) const = default;
};
