/*
 * Serves a head, a file and a tail as one stream of bytes, where an offset decides which part is
 * read. The file's size is taken once at construction, and the offsets of everything after it rest
 * on that number. readData copies across the joins and passes each piece of the file through
 * holdsForbidden, which keeps the last bytes in carry_ so that a sequence split over two reads is
 * still found.
 */
#include "platform/http/ConcatBodyDevice.h"

#include <cstring>
#include <string.h>

namespace platform::http {

ConcatBodyDevice::ConcatBodyDevice(QByteArray head, const QString &filePath, QByteArray tail,
                                   QObject *parent)
    : QIODevice(parent), head_(std::move(head)), tail_(std::move(tail)) {
  if (!filePath.isEmpty()) {
    file_.setFileName(filePath);
    fileOk_ = file_.open(QIODevice::ReadOnly);
    fileSize_ = fileOk_ ? file_.size() : 0;
  }
}

bool ConcatBodyDevice::open(OpenMode mode) {
  // ReadWrite contains the WriteOnly bit, so it is refused too.
  if (mode & QIODevice::WriteOnly)
    return false;
  return QIODevice::open(mode | QIODevice::Unbuffered);
}

void ConcatBodyDevice::close() {
  QIODevice::close();
}

qint64 ConcatBodyDevice::size() const {
  return head_.size() + fileSize_ + tail_.size();
}

bool ConcatBodyDevice::seek(qint64 pos) {
  if (pos < 0 || pos > size())
    return false;
  return QIODevice::seek(pos);
}

bool ConcatBodyDevice::atEnd() const {
  return pos() >= size();
}

// Gives the bytes before pos that a split sequence could have started in. After a seek carry_ no
// longer fits and they are read again: with a 10-byte head, a 5-byte sequence and pos 12, from is
// 8, so the head gives 2 bytes and the file 2.
QByteArray ConcatBodyDevice::contextBefore(qint64 pos) {
  const qint64 want = forbidden_.size() - 1;
  if (pos == carryEnd_)
    return carry_;
  const qint64 from = qMax<qint64>(0, pos - want);
  QByteArray out = head_.mid(from, qMax<qint64>(0, qMin<qint64>(head_.size(), pos) - from));
  if (pos > head_.size()) {
    const qint64 fileFrom = qMax<qint64>(0, from - head_.size());
    if (file_.seek(fileFrom))
      out += file_.read(pos - head_.size() - fileFrom);
  }
  return out;
}

bool ConcatBodyDevice::holdsForbidden(qint64 pos, const char *data, qint64 size) {
  const QByteArray before = contextBefore(pos);
  const qint64 keep = forbidden_.size() - 1;
  // Across the join of what went before and this piece, then inside it.
  const QByteArray join = before + QByteArray(data, qMin(size, keep));
  const bool held =
      memmem(join.constData(), size_t(join.size()), forbidden_.constData(),
             size_t(forbidden_.size())) != nullptr ||
      memmem(data, size_t(size), forbidden_.constData(), size_t(forbidden_.size())) != nullptr;
  // A piece shorter than keep leaves room for older bytes: with keep 4 and a 2-byte piece, the
  // last two bytes of before stay.
  carry_ = (size >= keep ? QByteArray(data + size - keep, keep) : (before + QByteArray(data, size)))
               .right(keep);
  carryEnd_ = pos + size;
  return held;
}

qint64 ConcatBodyDevice::readData(char *data, qint64 maxSize) {
  qint64 pos = this->pos();
  qint64 done = 0;
  while (done < maxSize && pos < size()) {
    if (pos < head_.size()) {
      const qint64 n = qMin(maxSize - done, head_.size() - pos);
      std::memcpy(data + done, head_.constData() + pos, size_t(n));
      done += n;
      pos += n;
    } else if (pos < head_.size() + fileSize_) {
      const qint64 offset = pos - head_.size();
      // contextBefore may have moved the file, so its position is checked before each read.
      if (file_.pos() != offset && !file_.seek(offset))
        return done > 0 ? done : -1;
      const qint64 n = file_.read(data + done, qMin(maxSize - done, fileSize_ - offset));
      if (n <= 0)
        return done > 0 ? done : -1; // the file shrank or failed
      if (!forbidden_.isEmpty() && holdsForbidden(pos, data + done, n)) {
        forbiddenSeen_ = true;
        return -1; // nothing of this read goes out
      }
      done += n;
      pos += n;
    } else {
      const qint64 offset = pos - head_.size() - fileSize_;
      const qint64 n = qMin(maxSize - done, tail_.size() - offset);
      std::memcpy(data + done, tail_.constData() + offset, size_t(n));
      done += n;
      pos += n;
    }
  }
  return done;
}

} // namespace platform::http
