#pragma once

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QSettings>
#include <QVariant>

#include <memory>
#include <mutex>

namespace platform {

// The user's preference store: one settings file in the XDG config folder
// (~/.config/Korvel/org.korvel.Korvel.conf). Values keep their types
// (collections, dates and colours round-trip losslessly). Registered
// defaults answer for keys that were never written and are not stored.
class UserDefaults : public QObject {
  Q_OBJECT
public:
  // path empty: the standard file. Tests may point an instance elsewhere.
  explicit UserDefaults(const QString &path = {}, QObject *parent = nullptr);
  ~UserDefaults() override;

  static UserDefaults &standard();

  void registerDefaults(const QVariantMap &defaults);

  bool contains(const QString &key) const; // written, not just registered
  QVariant value(const QString &key) const;
  void setValue(const QString &key, const QVariant &value);
  void remove(const QString &key);

  QString stringForKey(const QString &key) const;
  bool boolForKey(const QString &key) const;
  qint64 integerForKey(const QString &key) const;
  double doubleForKey(const QString &key) const;
  QVariantMap dictionaryForKey(const QString &key) const;
  QVariantList arrayForKey(const QString &key) const;
  QByteArray dataForKey(const QString &key) const;
  QColor colorForKey(const QString &key) const;
  QDateTime dateForKey(const QString &key) const;

  void synchronize();
  QString fileName() const;

signals:
  void valueChanged(const QString &key);

private:
  mutable std::recursive_mutex mutex_;
  std::unique_ptr<QSettings> settings_;
  QVariantMap registered_;
};

} // namespace platform
