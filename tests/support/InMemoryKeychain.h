/*
 * Keeps secrets in one hash for the life of the object, so tests can use the keychain interface
 * without touching the system's store.
 */
#pragma once

#include "platform/Keychain.h"

#include <QHash>

namespace platform {

// A keychain that lives in memory only.
class InMemoryKeychain : public Keychain {
public:
  std::optional<QString> read(const QString &service, const QString &key) override {
    const auto it = entries_.constFind(entry(service, key));
    if (it == entries_.cend())
      return std::nullopt;
    return *it;
  }
  bool write(const QString &service, const QString &key, const QString &secret) override {
    entries_.insert(entry(service, key), secret);
    return true;
  }
  bool remove(const QString &service, const QString &key) override {
    entries_.remove(entry(service, key));
    return true;
  }

private:
  // The NUL keeps the pairs apart: "ab" with "c" and "a" with "bc" would otherwise share one
  // entry.
  static QString entry(const QString &service, const QString &key) {
    return service + QChar(0) + key;
  }
  QHash<QString, QString> entries_;
};

} // namespace platform
