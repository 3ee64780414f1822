/*
 * Encrypts and decrypts bytes, or text carried as Base64, with OpenSSL's EVP calls. The text
 * functions convert and hand over to the byte functions, and both directions meet in run(), which
 * makes a new cipher context for each call. A failure at any step comes back as nullopt, or as an
 * empty string from encryptStringToBase64().
 */
#include "platform/crypto/Aes256.h"

#include "platform/crypto/OpenSsl.h"

#include <memory>

namespace platform::crypto {
namespace {

// The cut counts bytes, not characters: "abc" is followed by 29 zero bytes, while of 20 letters
// "é" (40 bytes) only the first 16 count.
QByteArray keyBytes(const QString &keyText) {
  QByteArray key = keyText.toUtf8().left(32);
  key.append(32 - key.size(), '\0');
  return key;
}

std::optional<QByteArray> run(const QByteArray &in, const QString &keyText, bool encrypt) {
  const openssl::Functions *ssl = openssl::functions();
  if (!ssl)
    return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(ssl->EVP_CIPHER_CTX_free)> ctx(ssl->EVP_CIPHER_CTX_new(),
                                                                          ssl->EVP_CIPHER_CTX_free);
  if (!ctx)
    return std::nullopt;
  const QByteArray key = keyBytes(keyText);
  const unsigned char iv[16] = {};
  if (ssl->EVP_CipherInit_ex(ctx.get(), ssl->EVP_aes_256_cbc(), nullptr,
                             reinterpret_cast<const unsigned char *>(key.constData()), iv,
                             encrypt ? 1 : 0) != 1)
    return std::nullopt;
  // Padding adds 1 to 16 bytes, so the spare 32 cover it: 16 bytes in give 32 out, in a buffer of
  // 48.
  QByteArray out(in.size() + 32, Qt::Uninitialized);
  int len = 0;
  int total = 0;
  if (ssl->EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &len,
                            reinterpret_cast<const unsigned char *>(in.constData()),
                            int(in.size())) != 1)
    return std::nullopt;
  total = len;
  // Writes the last block behind what the update wrote. When decrypting, it also checks the
  // padding, so a wrong key mostly fails here.
  if (ssl->EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + total,
                              &len) != 1)
    return std::nullopt;
  total += len;
  out.truncate(total);
  return out;
}

} // namespace

std::optional<QByteArray> aes256CbcEncrypt(const QByteArray &plain, const QString &keyText) {
  return run(plain, keyText, true);
}

std::optional<QByteArray> aes256CbcDecrypt(const QByteArray &cipher, const QString &keyText) {
  // Padded output is at least one whole block of 16, so 0 or 17 bytes cannot be cipher text.
  if (cipher.isEmpty() || cipher.size() % 16 != 0)
    return std::nullopt;
  return run(cipher, keyText, false);
}

// Even empty text encrypts to 16 bytes, 24 Base64 characters, so an empty result always means
// failure.
QString encryptStringToBase64(const QString &plain, const QString &keyText) {
  const auto cipher = aes256CbcEncrypt(plain.toUtf8(), keyText);
  return cipher ? QString::fromLatin1(cipher->toBase64()) : QString();
}

std::optional<QString> decryptStringFromBase64(const QString &base64, const QString &keyText) {
  const auto decoded =
      QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded)
    return std::nullopt;
  const auto plain = aes256CbcDecrypt(*decoded, keyText);
  if (!plain)
    return std::nullopt;
  return QString::fromUtf8(*plain);
}

} // namespace platform::crypto
