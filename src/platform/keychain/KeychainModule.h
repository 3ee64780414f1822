#pragma once

#include "platform/Keychain.h"

#include <QtPlugin>

#include <memory>

namespace platform {

// What the keychain module (keychain/, the only part linking qtkeychain)
// makes for SecretServiceKeychain.
class KeychainFactory {
public:
  virtual ~KeychainFactory() = default;
  virtual std::unique_ptr<Keychain> createKeychain() = 0;
};

} // namespace platform

#define KorvelKeychainFactory_iid "org.korvel.Korvel.KeychainFactory/1"
Q_DECLARE_INTERFACE(platform::KeychainFactory, KorvelKeychainFactory_iid)
