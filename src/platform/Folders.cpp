#include "platform/Folders.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace platform::Folders {

namespace {
QString envFolder(const char *var, const QString &fallbackUnderHome) {
  const QByteArray v = qgetenv(var);
  if (!v.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(v)))
    return QString::fromLocal8Bit(v);
  return QDir::homePath() + "/" + fallbackUnderHome;
}

QString userFolder(QStandardPaths::StandardLocation loc, const QString &fallback) {
  const QString p = QStandardPaths::writableLocation(loc);
  return p.isEmpty() || p == QDir::homePath() ? QDir::homePath() + "/" + fallback : p;
}
} // namespace

QString bundleIdentifier() {
  return QStringLiteral("org.korvel.Korvel");
}
QString bundleName() {
  return QStringLiteral("Korvel");
}

QString configFolder() {
  return envFolder("XDG_CONFIG_HOME", ".config") + "/Korvel";
}

QString applicationSupport() {
  return envFolder("XDG_DATA_HOME", ".local/share") + "/" + bundleIdentifier();
}

QString documents() {
  return userFolder(QStandardPaths::DocumentsLocation, "Documents") + "/Korvel";
}

QString caches() {
  return envFolder("XDG_CACHE_HOME", ".cache");
}

QString downloads() {
  return userFolder(QStandardPaths::DownloadLocation, "Downloads") + "/" +
         bundleIdentifier().section('.', -1);
}

QString autostartFolder() {
  return envFolder("XDG_CONFIG_HOME", ".config") + "/autostart";
}

bool ensureFolder(const QString &path, int mode) {
  if (!QDir().mkpath(path))
    return false;
  return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

namespace {

// Makes `path` a private folder of this user: creates it 0700 when missing,
// tightens a folder of ours to 0700, and refuses anything else (another
// user's folder, a symlink, a file). Empty on success, else the reason.
QString makePrivateFolder(const QString &path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (::mkdir(native.constData(), 0700) != 0)
      return QStringLiteral("it cannot be created");
    return {};
  }
  if (S_ISLNK(st.st_mode))
    return QStringLiteral("it is a symbolic link");
  if (!S_ISDIR(st.st_mode))
    return QStringLiteral("it is not a folder");
  if (st.st_uid != ::getuid())
    return QStringLiteral("it belongs to another user");
  if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
    return QStringLiteral("its permissions cannot be restricted to this user");
  return {};
}

// Says once per folder why it was passed over.
void warnRefused(const QString &path, const QString &reason) {
  static std::mutex mutex;
  static QSet<QString> told;
  std::lock_guard lock(mutex);
  if (told.contains(path))
    return;
  told.insert(path);
  qWarning().noquote()
      << QStringLiteral("Korvel: the private folder %1 is not used: %2.").arg(path, reason);
}

// The first of the candidates that is (or can be made) this user's private
// folder; empty when none is.
QString firstPrivateFolder(const QStringList &candidates) {
  for (const QString &candidate : candidates) {
    const QString refusal = makePrivateFolder(candidate);
    if (refusal.isEmpty())
      return candidate;
    warnRefused(candidate, refusal);
  }
  return {};
}

} // namespace

QString privateTemp() {
  const QString user = QString::number(::getuid());
  // The shared temporary folder first (on disk, emptied at boot), then the
  // user's own cache folder, where other users cannot plant one.
  return firstPrivateFolder({QDir::tempPath() + "/korvel-" + user, caches() + "/korvel-" + user});
}

QString privateRuntime() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
    if (QString folder = firstPrivateFolder({QString::fromLocal8Bit(runtime) + "/korvel"});
        !folder.isEmpty())
      return folder;
  return privateTemp();
}

QString makeUniqueTempFile(const QString &prefix, const QString &suffix) {
  const QString dir = privateTemp();
  if (dir.isEmpty())
    return {};
  QTemporaryFile file(dir + "/" + prefix + "XXXXXX" + suffix);
  file.setAutoRemove(false);
  if (!file.open())
    return {};
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return file.fileName();
}

} // namespace platform::Folders
