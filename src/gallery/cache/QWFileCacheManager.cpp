/*
 * Turns text keys into file names, reads and writes the files whole, and keeps the folder under a
 * byte limit and an age limit. Storing writes the file, adjusts the running total in knownSize_
 * and then trims; trimming measures the folder again only when that total is unknown or above the
 * limit. The expiry sweep goes by file times and marks the total unknown when it deletes
 * something. Whatever else changes the folder's contents has to update knownSize_ or set it to -1,
 * or trimming works from a stale figure.
 */
#include "gallery/cache/QWFileCacheManager.h"

#include "platform/Folders.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {
// When the entry was written: entries are replaced whole, never edited,
// so their modification time is their creation time.
QDateTime createdAt(const QFileInfo &info) {
  return info.lastModified();
}
} // namespace

QString QWFileCacheManager::defaultCachePath() {
  return platform::Folders::caches() + QStringLiteral("/QWFileCache");
}

QWFileCacheManager::QWFileCacheManager() : QWFileCacheManager(defaultCachePath()) {}

QWFileCacheManager::QWFileCacheManager(const QString &path)
    : QWFileCacheManager(path, kDefaultMaxCacheBytes, kDefaultExpireSeconds) {}

QWFileCacheManager::QWFileCacheManager(const QString &path, qint64 maxCacheBytes,
                                       double cacheExpireDuration)
    : path_(path) {
  platform::Folders::ensureFolder(path_, 0700);
  setMaxCacheBytes(maxCacheBytes);
  setCacheExpireDuration(cacheExpireDuration);
}

void QWFileCacheManager::setMaxCacheBytes(qint64 bytes) {
  maxCacheBytes_ = bytes;
  clearCacheToMaxBytes();
}

void QWFileCacheManager::setCacheExpireDuration(double seconds) {
  expire_ = seconds;
  clearExpiredCache();
}

QString QWFileCacheManager::md5(const QString &key) {
  return QString::fromLatin1(
      QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

QString QWFileCacheManager::pathForKey(const QString &key) const {
  // The hash gives a name of fixed length without separators, so a key full of slashes, such as a
  // web address, still names one file directly in the folder.
  return path_ + '/' + md5(key);
}

bool QWFileCacheManager::cacheDataExistForKey(const QString &key) const {
  return QFileInfo::exists(pathForKey(key));
}

// An entry that cannot be opened gives nullopt, while an entry of zero bytes gives an empty array,
// so callers can tell the two apart.
std::optional<QByteArray> QWFileCacheManager::dataForKey(const QString &key) const {
  QFile file(pathForKey(key));
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  return file.readAll();
}

bool QWFileCacheManager::storeData_forKey(const QByteArray &data, const QString &key) {
  const QString target = pathForKey(key);
  // The old size has to be read before the commit replaces the file; replacing 300 bytes with 500
  // then adds 200 to the total, not 500.
  const qint64 old = QFileInfo(target).exists() ? QFileInfo(target).size() : 0;
  QSaveFile file(target);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
    return false;
  if (knownSize_ >= 0)
    knownSize_ += data.size() - old;
  clearCacheToMaxBytes();
  return true;
}

void QWFileCacheManager::clearAllCache() {
  QDir dir(path_);
  for (const QFileInfo &info :
       dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    // A link to a folder is removed as a link, so what it points to outside the cache is left
    // alone.
    if (info.isDir() && !info.isSymLink())
      QDir(info.filePath()).removeRecursively();
    else
      QFile::remove(info.filePath());
  }
  knownSize_ = 0;
}

qint64 QWFileCacheManager::folderSizeOfPath(const QString &path) {
  qint64 total = 0;
  QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    total += it.fileInfo().size();
  }
  return total;
}

qint64 QWFileCacheManager::currentCacheSize() const {
  return folderSizeOfPath(path_);
}

void QWFileCacheManager::clearCacheToMaxBytes() {
  // The running total spares a walk of the folder on every store; the walk
  // is made when the limit seems passed.
  if (knownSize_ >= 0 && knownSize_ <= maxCacheBytes_)
    return;
  qint64 size = currentCacheSize();
  while (size > maxCacheBytes_) {
    const qint64 after =
        removeLastFileInCacheFolderWithCurrentCacheSize_maxCacheSize(size, maxCacheBytes_);
    if (after == size)
      break; // nothing could be removed
    size = after;
  }
  knownSize_ = size;
}

qint64
QWFileCacheManager::removeLastFileInCacheFolderWithCurrentCacheSize_maxCacheSize(qint64 size,
                                                                                 qint64 max) {
  QFileInfoList files =
      QDir(path_).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  std::stable_sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
    return createdAt(a) < createdAt(b);
  });
  // With size 230, max 200 and oldest files of 10, 15 and 20 bytes, size goes to 220, 205 and 185,
  // and the loop stops after the third. A file that cannot be removed leaves size as it was.
  for (int i = 0; i < files.size() && i < 5 && size > max; ++i)
    if (QFile::remove(files[i].filePath()))
      size -= files[i].size();
  return size;
}

void QWFileCacheManager::clearExpiredCache() {
  // A zero or negative duration turns the age limit off.
  if (expire_ <= 0)
    return;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  bool removed = false;
  for (const QFileInfo &info : QDir(path_).entryInfoList(QDir::Files | QDir::Hidden | QDir::System |
                                                         QDir::NoDotAndDotDot)) {
    if (info.fileName() == QLatin1String(".DS_Store"))
      continue;
    // remove() stands before the || so that it still runs once removed is true. With a limit of
    // 604800 seconds, a file exactly that old stays and one a second older goes.
    if (createdAt(info).secsTo(now) > expire_)
      removed = QFile::remove(info.filePath()) || removed;
  }
  if (removed)
    knownSize_ = -1;
}
