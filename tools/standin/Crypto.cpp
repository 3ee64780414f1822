/*
 * Wraps OpenSSL for random tokens, password hashes, AES and incremental SHA-256. Both AES
 * directions share aesRun, which reports failure as an empty optional, and checking a password
 * repeats the hash with the stored salt. Sha256 owns its context from constructor to destructor,
 * with add calls in between and one closing hex.
 */
#include "Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace standin {

namespace {
// Stored hashes depend on this count; changing it makes existing ones fail verification.
constexpr int kPbkdf2Iterations = 20000;

QByteArray keyBytes(const QString &key) {
  // Cuts bytes, not characters, so a multi-byte character may be split at the limit. A 5-byte key
  // gets 27 padding bytes.
  QByteArray k = key.toUtf8().left(32);
  k.append(QByteArray(32 - k.size(), '\0'));
  return k;
}

std::optional<QByteArray> aesRun(const QByteArray &in, const QString &key, bool encrypt) {
  const QByteArray k = keyBytes(key);
  const unsigned char iv[16] = {};
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  if (!ctx)
    return std::nullopt;
  // Leaves room for the padding block: 16 plain bytes encrypt to 32, 16 from the update and 16
  // from the final call.
  QByteArray out(in.size() + 32, '\0');
  int len1 = 0;
  int len2 = 0;
  // The result is kept rather than returned so that the context is freed on failure too. When
  // decrypting, the final call fails on bad padding.
  const bool ok =
      EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr,
                        reinterpret_cast<const unsigned char *>(k.constData()), iv,
                        encrypt ? 1 : 0) == 1 &&
      EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &len1,
                       reinterpret_cast<const unsigned char *>(in.constData()),
                       int(in.size())) == 1 &&
      EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + len1, &len2) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok)
    return std::nullopt;
  out.resize(len1 + len2);
  return out;
}
} // namespace

QByteArray randomBytes(int count) {
  QByteArray b(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char *>(b.data()), count) != 1)
    throw std::runtime_error("no random bytes");
  return b;
}

QString randomToken(int bytes) {
  return QString::fromLatin1(randomBytes(bytes).toHex());
}

QByteArray hashPassword(const QString &password, const QByteArray &salt) {
  const QByteArray pw = password.toUtf8();
  QByteArray out(32, '\0');
  PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()),
                    reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                    kPbkdf2Iterations, EVP_sha256(), int(out.size()),
                    reinterpret_cast<unsigned char *>(out.data()));
  return out;
}

bool verifyPassword(const QString &password, const QByteArray &salt, const QByteArray &hash) {
  const QByteArray h = hashPassword(password, salt);
  // The sizes are compared first because CRYPTO_memcmp reads h.size() bytes from both sides; its
  // running time does not depend on where they differ.
  return h.size() == hash.size() && CRYPTO_memcmp(h.constData(), hash.constData(), h.size()) == 0;
}

// An empty result means failure, since padding makes even empty input encrypt to 16 bytes.
QByteArray aesEncrypt(const QByteArray &plain, const QString &key) {
  return aesRun(plain, key, true).value_or(QByteArray());
}

std::optional<QByteArray> aesDecrypt(const QByteArray &cipher, const QString &key) {
  // Padded CBC output is a non-empty multiple of 16 bytes, so other lengths are refused early.
  if (cipher.isEmpty() || cipher.size() % 16 != 0)
    return std::nullopt;
  return aesRun(cipher, key, false);
}

Sha256::Sha256() : m_ctx(EVP_MD_CTX_new()) {
  EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr);
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(m_ctx);
}

void Sha256::add(const char *data, size_t size) {
  EVP_DigestUpdate(m_ctx, data, size);
}

QByteArray Sha256::hex() {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(m_ctx, md, &len);
  return QByteArray(reinterpret_cast<const char *>(md), int(len)).toHex();
}

} // namespace standin
