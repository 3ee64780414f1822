#pragma once

#include <QString>

#include <optional>

// Where the account password lives: the desktop keyring only. The launch
// connects it to the program's keychain; tests use a map.
class PasswordKeyring {
public:
  virtual ~PasswordKeyring() = default;
  virtual std::optional<QString> read(const QString &service, const QString &key) = 0;
  virtual bool write(const QString &service, const QString &key, const QString &secret) = 0;
  virtual bool remove(const QString &service, const QString &key) = 0;
};
