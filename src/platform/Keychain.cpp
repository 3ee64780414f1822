/*
 * Hands out one process-wide keychain and forwards each secret read, write or removal to an
 * implementation created by a plugin module. A call first goes through module(), which loads that
 * implementation if it is not there yet, then runs on it and copies its error text back. The mutex
 * covers creating and replacing the shared object, not the calls made through it.
 */
#include "platform/Keychain.h"

#include "platform/PluginModules.h"
#include "platform/keychain/KeychainModule.h"

#include <QCoreApplication>

#include <mutex>

namespace platform {
namespace {

std::mutex sharedMutex;
std::unique_ptr<Keychain> sharedKeychain;

constexpr char kModuleFile[] = "korvel_keychain.so";

} // namespace

Keychain &Keychain::shared() {
  std::lock_guard lock(sharedMutex);
  // Empty on the first call and again after setShared(nullptr).
  if (!sharedKeychain)
    sharedKeychain = std::make_unique<SecretServiceKeychain>();
  return *sharedKeychain;
}

void Keychain::setShared(std::unique_ptr<Keychain> keychain) {
  std::lock_guard lock(sharedMutex);
  // Destroys the previous keychain, so references obtained earlier from shared() must not be used
  // afterwards.
  sharedKeychain = std::move(keychain);
}

Keychain *SecretServiceKeychain::module() {
  if (keyring_)
    return keyring_.get();
  QString error;
  if (auto *factory = loadModuleInterface<KeychainFactory>(
          QLatin1String(kModuleFile), "KORVEL_KEYCHAIN_MODULE",
          QStringLiteral(KORVEL_KEYCHAIN_BUILD_PATH),
          QCoreApplication::translate("platform", "the keychain module"), &error))
    keyring_ = factory->createKeychain();
  if (!keyring_)
    lastError_ = error;
  return keyring_.get();
}

std::optional<QString> SecretServiceKeychain::read(const QString &service, const QString &key) {
  Keychain *keyring = module();
  if (!keyring)
    return std::nullopt;
  std::optional<QString> secret = keyring->read(service, key);
  // The module's object has its own lastError_, while callers see this one, so it is copied after
  // successes too.
  lastError_ = keyring->lastError();
  return secret;
}

bool SecretServiceKeychain::write(const QString &service, const QString &key,
                                  const QString &secret) {
  Keychain *keyring = module();
  if (!keyring)
    return false;
  const bool ok = keyring->write(service, key, secret);
  lastError_ = keyring->lastError();
  return ok;
}

bool SecretServiceKeychain::remove(const QString &service, const QString &key) {
  Keychain *keyring = module();
  if (!keyring)
    return false;
  const bool ok = keyring->remove(service, key);
  lastError_ = keyring->lastError();
  return ok;
}

} // namespace platform
