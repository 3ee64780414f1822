#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct evp_md_ctx_st;

namespace standin {

QByteArray randomBytes(int count);
QString randomToken(int bytes = 24); // lower-case hex

// Salted password hashes for the account store.
QByteArray hashPassword(const QString &password, const QByteArray &salt);
bool verifyPassword(const QString &password, const QByteArray &salt, const QByteArray &hash);

// AES-256-CBC with an all-zero IV and PKCS#7 padding; the key text's UTF-8
// bytes fill a 32-byte key (zero-padded, cut at 32).
QByteArray aesEncrypt(const QByteArray &plain, const QString &key);
std::optional<QByteArray> aesDecrypt(const QByteArray &cipher, const QString &key);

// Incremental SHA-256 through OpenSSL (uses the CPU's SHA instructions).
class Sha256 {
public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256 &) = delete;
  Sha256 &operator=(const Sha256 &) = delete;
  void add(const char *data, size_t size);
  QByteArray hex(); // finishes the digest; call once

private:
  evp_md_ctx_st *m_ctx;
};

} // namespace standin
