#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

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

QString privateTemp() {
  QString base;
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
    base = QString::fromLocal8Bit(runtime) + "/korvel";
  else
    base = QDir::tempPath() + QStringLiteral("/korvel-%1").arg(::getuid());
  const QByteArray native = QFile::encodeName(base);
  struct stat st {};
  if (::lstat(native.constData(), &st) == 0) {
    // Refuse a folder that another user planted, or a symlink.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
      return {};
    if ((st.st_mode & 0777) != 0700)
      ::chmod(native.constData(), 0700);
    return base;
  }
  if (::mkdir(native.constData(), 0700) != 0)
    return {};
  return base;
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
