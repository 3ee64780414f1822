#pragma once

// Helpers of the share and compose tests: small files and folders on disk,
// reading a zip archive back, and a recorder of notifications.
#include "platform/NotificationCenter.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

#include <minizip/unzip.h>

#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

namespace share_test {

// Writes size bytes of a pattern (never all zero) at dir/relative.
inline QString writeFile(const QString &dir, const QString &relative, qint64 size,
                         char seed = 'a') {
  const QString path = dir + QLatin1Char('/') + relative;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    return {};
  QByteArray block(4096, 0);
  for (int i = 0; i < block.size(); ++i)
    block[i] = char(seed + i % 23);
  for (qint64 done = 0; done < size; done += block.size())
    f.write(block.constData(), qMin<qint64>(block.size(), size - done));
  return path;
}

inline QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every entry of a zip archive with its bytes (folders end in "/").
inline QMap<QString, QByteArray> readZip(const QString &path) {
  QMap<QString, QByteArray> out;
  unzFile zf = unzOpen64(QFile::encodeName(path).constData());
  if (!zf)
    return out;
  for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf)) {
    unz_file_info64 info{};
    char name[1024] = {};
    unzGetCurrentFileInfo64(zf, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
    QByteArray bytes;
    if (unzOpenCurrentFile(zf) == UNZ_OK) {
      char buffer[8192];
      int n = 0;
      while ((n = unzReadCurrentFile(zf, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
      unzCloseCurrentFile(zf);
    }
    out.insert(QString::fromUtf8(name), bytes);
  }
  unzClose(zf);
  return out;
}

// Records notifications of the given names, in order.
class Notes {
public:
  explicit Notes(const QStringList &names) {
    for (const QString &name : names)
      platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr,
          [this](const platform::Notification &n) {
            seen.append({n.name, n.userInfo});
          },
          &context_);
  }
  int count(const QString &name) const {
    int n = 0;
    for (const auto &s : seen)
      n += s.first == name;
    return n;
  }
  QVariantMap last(const QString &name) const {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
      if (it->first == name)
        return it->second;
    return {};
  }
  bool waitFor(const QString &name, int timeoutMs = 15000) const {
    return testing_support::waitUntil([&] { return count(name) > 0; }, timeoutMs);
  }
  QList<QPair<QString, QVariantMap>> seen;

private:
  QObject context_;
};

} // namespace share_test
