/*
 * Keeps preferences in an INI file through QSettings, with a map of registered defaults in memory
 * behind it. Reads go through value(), which asks the file first and the map second; the typed
 * readers then convert or type-check what it returns. Writes go through setValue(), which changes
 * the file's settings under the mutex and then announces the key. The constructor has to settle
 * the file's mode before it opens QSettings on it.
 */
#include "platform/UserDefaults.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The settings hold the session token: the file is this user's only (0600),
// in a folder only this user can enter (0700). The program's own config
// folder is tightened even when an older version made it open; a folder a
// caller named elsewhere is only made private when it is created here.
void makeOwnerOnly(const QString &file) {
  const QString folder = QFileInfo(file).absolutePath();
  const bool ownFolder = QDir(folder) == QDir(Folders::configFolder());
  if (ownFolder || !QFileInfo::exists(folder))
    Folders::ensureFolder(folder, 0700);
  const QByteArray native = QFile::encodeName(file);
  // Made empty and private before QSettings writes it; QSettings keeps the
  // mode of an existing file when it replaces it.
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // The mode given to open() counts only for a file it creates, so fchmod brings an existing one,
  // say 0644, to 0600. If open() fails, as on a symbolic link with O_NOFOLLOW, the mode stays as
  // it is and the constructor carries on.
  if (fd >= 0) {
    ::fchmod(fd, 0600);
    ::close(fd);
  }
}

} // namespace

UserDefaults::UserDefaults(const QString &path, QObject *parent) : QObject(parent) {
  const QString file =
      path.isEmpty() ? Folders::configFolder() + "/" + Folders::bundleIdentifier() + ".conf" : path;
  makeOwnerOnly(file);
  settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
}

UserDefaults::~UserDefaults() {
  settings_->sync();
}

UserDefaults &UserDefaults::standard() {
  static UserDefaults defaults;
  return defaults;
}

// Merges into the earlier defaults: a key given again takes the new value, the others stay. No
// valueChanged is sent.
void UserDefaults::registerDefaults(const QVariantMap &defaults) {
  std::lock_guard lock(mutex_);
  for (auto it = defaults.begin(); it != defaults.end(); ++it)
    registered_.insert(it.key(), it.value());
}

bool UserDefaults::contains(const QString &key) const {
  std::lock_guard lock(mutex_);
  return settings_->contains(key);
}

QVariant UserDefaults::value(const QString &key) const {
  std::lock_guard lock(mutex_);
  if (settings_->contains(key))
    return settings_->value(key);
  return registered_.value(key);
}

void UserDefaults::setValue(const QString &key, const QVariant &value) {
  {
    std::lock_guard lock(mutex_);
    // An invalid QVariant deletes the key, so a registered default answers for it again.
    if (!value.isValid())
      settings_->remove(key);
    else
      settings_->setValue(key, value);
  }
  // Sent after the lock is released, so a slow slot does not keep other threads waiting, and sent
  // even when the value is unchanged.
  emit valueChanged(key);
}

void UserDefaults::remove(const QString &key) {
  setValue(key, QVariant());
}

QString UserDefaults::stringForKey(const QString &key) const {
  const QVariant v = value(key);
  return v.canConvert<QString>() ? v.toString() : QString();
}

bool UserDefaults::boolForKey(const QString &key) const {
  const QVariant v = value(key);
  // Plain values come back from the INI file as text. QVariant::toBool would take "no" as true;
  // here it is false, while "Yes" and "2" are true.
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().toLower();
    return s == "true" || s == "yes" || s.toLongLong() != 0;
  }
  return v.toBool();
}

qint64 UserDefaults::integerForKey(const QString &key) const {
  return value(key).toLongLong();
}

double UserDefaults::doubleForKey(const QString &key) const {
  return value(key).toDouble();
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const {
  const QVariant v = value(key);
  return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QVariantList UserDefaults::arrayForKey(const QString &key) const {
  const QVariant v = value(key);
  return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

QByteArray UserDefaults::dataForKey(const QString &key) const {
  const QVariant v = value(key);
  return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

// The stored type must match exactly: the text "#ff0000" is not converted and gives an invalid
// QColor, as a missing key does.
QColor UserDefaults::colorForKey(const QString &key) const {
  const QVariant v = value(key);
  return v.typeId() == QMetaType::QColor ? v.value<QColor>() : QColor();
}

QDateTime UserDefaults::dateForKey(const QString &key) const {
  const QVariant v = value(key);
  return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

void UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  settings_->sync();
}

QString UserDefaults::fileName() const {
  std::lock_guard lock(mutex_);
  return settings_->fileName();
}

} // namespace platform
