#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The boundary of an upload's multipart body. The service's own is
// "DEADBEEF"; bytes that hold its delimiter (CR LF "--DEADBEEF", or
// "--DEADBEEF" at their very start) would end the part early, so they go out
// under "DEADBEEF-" followed by random hex digits that they do not hold.
namespace MultipartBoundary {

inline constexpr char kDefault[] = "DEADBEEF";

QByteArray choose(QByteArrayView bytes);
// The same for the bytes of a file, read in blocks (an unreadable file
// keeps the default: nothing is sent from it).
QByteArray chooseForFile(const QString &path);

} // namespace MultipartBoundary
