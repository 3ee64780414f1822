#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform::crypto {

// AES-256 in CBC mode with an all-zero initialisation vector and PKCS#7
// padding. The key text's UTF-8 bytes fill the 32-byte key; a shorter text is
// filled up with zero bytes, a longer one is cut. This is the form the hosted
// service expects for its encrypted parameters.
std::optional<QByteArray> aes256CbcEncrypt(const QByteArray &plain, const QString &keyText);
std::optional<QByteArray> aes256CbcDecrypt(const QByteArray &cipher, const QString &keyText);

// The same, with the cipher text as standard Base64 (no line breaks).
QString encryptStringToBase64(const QString &plain, const QString &keyText);
std::optional<QString> decryptStringFromBase64(const QString &base64, const QString &keyText);

} // namespace platform::crypto
