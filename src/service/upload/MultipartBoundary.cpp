/*
 * Finds a multipart boundary whose delimiter does not occur in the content. Both entry points hand
 * a search function to firstNotHeld, which tries the default and then random variants until one is
 * not found. Bytes in memory are searched in one go, a file block by block, so a large file needs
 * little memory.
 */
#include "service/upload/MultipartBoundary.h"

#include <QFile>
#include <QRandomGenerator>

#include <functional>

namespace MultipartBoundary {

namespace {

constexpr qsizetype kBlock = 1 << 20;

// The bytes start a line, so a delimiter at their very start counts too.
bool holdsDelimiter(QByteArrayView bytes, const QByteArray &boundary, bool atStart) {
  // At the very start the line break before the delimiter belongs to the part's headers, so the
  // first two bytes are left out of that comparison.
  const QByteArray delimiter = "\r\n--" + boundary;
  return (atStart && bytes.startsWith(QByteArrayView(delimiter).sliced(2))) ||
         bytes.indexOf(delimiter) >= 0;
}

bool fileHoldsDelimiter(const QString &path, const QByteArray &boundary) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  // Blocks overlap by one delimiter less a byte, so none is cut in two.
  const qsizetype overlap = boundary.size() + 3;
  // For DEADBEEF the delimiter has 12 bytes and 11 are carried over: enough to complete a split
  // one, too few to hold a whole one already searched.
  QByteArray buffer;
  buffer.reserve(kBlock + overlap);
  for (bool first = true;; first = false) {
    const qsizetype kept = buffer.size();
    buffer.resize(kept + kBlock);
    const qint64 n = file.read(buffer.data() + kept, kBlock);
    // A failed read answers -1; taken as 0, it leaves just the carried-over bytes in the buffer.
    buffer.resize(kept + qMax<qint64>(n, 0));
    if (holdsDelimiter(buffer, boundary, first))
      return true;
    if (n <= 0)
      return false;
    buffer.remove(0, qMax<qsizetype>(0, buffer.size() - overlap));
  }
}

QByteArray firstNotHeld(const std::function<bool(const QByteArray &)> &holds) {
  QByteArray boundary = kDefault;
  // A random variant is searched for like the default, since it could occur in the content as
  // well.
  while (holds(boundary))
    boundary = QByteArray(kDefault) + '-' +
               QByteArray::number(QRandomGenerator::system()->generate64(), 16);
  return boundary;
}

} // namespace

QByteArray choose(QByteArrayView bytes) {
  return firstNotHeld([bytes](const QByteArray &b) { return holdsDelimiter(bytes, b, true); });
}

QByteArray chooseForFile(const QString &path) {
  return firstNotHeld([&path](const QByteArray &b) { return fileHoldsDelimiter(path, b); });
}

} // namespace MultipartBoundary
