#pragma once

#include "sharing/Files.h"

#include <QString>
#include <QUrl>

// Where the local copies of an uploaded file are looked for, what kind of
// file its name says it is, and the addresses the gallery may fetch or open
// for it. Every server-supplied name is reduced to a safe base name before it
// becomes part of a path, and every path stays inside its folder.
namespace LocalCopies {

enum class Kind { Image, Gif, Movie, Other };
// By the name's extension (case ignored).
Kind kindOf(const QString &fileName);
inline bool isStillImage(const QString &fileName) {
  return kindOf(fileName) == Kind::Image;
}

// ~/Documents/Korvel/<name> for still images, ~/Documents/Korvel/
// AnnotateVideo/<name> for GIFs and movies; empty when the name leaves no
// safe base name or the kind has no history copy.
QString historyCopyPath(const Files &record);
// <download folder>/<base>_<id>.<extension>; empty when not safe.
QString downloadedCopyPath(const Files &record);
// The history copy when it exists, else the downloaded copy when it
// exists, else empty.
QString existingCopy(const Files &record);

// The storage link with the session token added as a query item, only when
// the link is https, points at the service's own host and carries none yet. Invalid
// when the record has no usable link.
QUrl downloadUrl(const Files &record, const QString &serviceHost, const QString &sessionToken);
// The same with the provider's saved domain and session.
QUrl downloadUrl(const Files &record);

// The address when it may be opened in the browser (https only), else an
// invalid one.
QUrl openableWebUrl(const QString &text);

} // namespace LocalCopies
