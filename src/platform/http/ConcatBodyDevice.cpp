#include "platform/http/ConcatBodyDevice.h"

#include <cstring>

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
      if (file_.pos() != offset && !file_.seek(offset))
        return done > 0 ? done : -1;
      const qint64 n = file_.read(data + done, qMin(maxSize - done, fileSize_ - offset));
      if (n <= 0)
        return done > 0 ? done : -1; // the file shrank or failed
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
