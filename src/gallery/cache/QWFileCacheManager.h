#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A disk cache of byte blobs keyed by text: one file per key directly in the
// cache folder, named by the MD5 of the key (32 upper-case hex digits), with
// a size limit (oldest files go first) and an age limit (checked when the
// manager is made). Used on one thread at a time.
class QWFileCacheManager {
public:
  static constexpr qint64 kDefaultMaxCacheBytes = 200000000;
  static constexpr double kDefaultExpireSeconds = 604800.0; // 7 days

  // $XDG_CACHE_HOME/QWFileCache.
  static QString defaultCachePath();

  QWFileCacheManager();
  explicit QWFileCacheManager(const QString &path);
  // Makes the folder, then trims to the size limit and removes expired files.
  QWFileCacheManager(const QString &path, qint64 maxCacheBytes, double cacheExpireDuration);

  QString cachePath() const { return path_; }
  qint64 maxCacheBytes() const { return maxCacheBytes_; }
  double cacheExpireDuration() const { return expire_; }
  void setMaxCacheBytes(qint64 bytes);         // trims
  void setCacheExpireDuration(double seconds); // removes expired files

  QString pathForKey(const QString &key) const;
  bool cacheDataExistForKey(const QString &key) const;
  std::optional<QByteArray> dataForKey(const QString &key) const;
  // Writes atomically (replacing an older entry), then trims.
  bool storeData_forKey(const QByteArray &data, const QString &key);
  void clearAllCache();
  qint64 currentCacheSize() const;

  static QString md5(const QString &key);
  static qint64 folderSizeOfPath(const QString &path);

  void clearCacheToMaxBytes();
  void clearExpiredCache();
  // One trimming pass: deletes up to five of the oldest files while size is
  // above the limit; answers the new size.
  qint64 removeLastFileInCacheFolderWithCurrentCacheSize_maxCacheSize(qint64 size, qint64 max);

private:
  QString path_;
  qint64 maxCacheBytes_ = kDefaultMaxCacheBytes;
  double expire_ = kDefaultExpireSeconds;
  qint64 knownSize_ = -1; // running total of the folder, -1 until measured
};
