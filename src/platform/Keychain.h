#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace platform {

// Secrets kept outside the preference store, addressed by service and key.
// Calls look synchronous to their callers. A read of a missing entry answers
// std::nullopt; failures are reported through lastError().
class Keychain {
public:
  virtual ~Keychain() = default;

  virtual std::optional<QString> read(const QString &service, const QString &key) = 0;
  virtual bool write(const QString &service, const QString &key, const QString &secret) = 0;
  virtual bool remove(const QString &service, const QString &key) = 0; // missing is fine
  QString lastError() const { return lastError_; }

  // The keychain the program uses: the Secret Service keyring unless a test
  // installed another one.
  static Keychain &shared();
  // Replaces the shared keychain (tests); nullptr restores the default.
  static void setShared(std::unique_ptr<Keychain> keychain);

protected:
  QString lastError_;
};

// The desktop keyring, through the Secret Service D-Bus API (qtkeychain).
// qtkeychain lives in the keychain module, loaded on the first call (so the
// tray starts without it): beside the executable, under ../lib/korvel,
// where the build put it, or only at $KORVEL_KEYCHAIN_MODULE when set. A
// module that cannot be loaded fails the call, lastError() saying why, and
// is tried again on the next one.
class SecretServiceKeychain : public Keychain {
public:
  std::optional<QString> read(const QString &service, const QString &key) override;
  bool write(const QString &service, const QString &key, const QString &secret) override;
  bool remove(const QString &service, const QString &key) override;

private:
  Keychain *module();
  std::unique_ptr<Keychain> keyring_;
};

} // namespace platform
