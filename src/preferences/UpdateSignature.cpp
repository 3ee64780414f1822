#include "preferences/UpdateSignature.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace UpdateSignature {

namespace {

std::optional<QByteArray> strictBase64(const QByteArray &text, qsizetype size) {
  const auto decoded =
      QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != size)
    return std::nullopt;
  return decoded.decoded;
}

} // namespace

std::optional<QByteArray> decodePublicKey(const QString &base64) {
  return strictBase64(base64.toLatin1(), 32);
}

std::optional<QByteArray> decodeSignature(const QByteArray &sigFile) {
  return strictBase64(sigFile, 64);
}

bool verify(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey) {
  if (signature.size() != 64 || publicKey.size() != 32)
    return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                  reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                  size_t(publicKey.size())),
      EVP_PKEY_free);
  if (!key)
    return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                          size_t(signature.size()),
                          reinterpret_cast<const unsigned char *>(data.constData()),
                          size_t(data.size())) == 1;
}

bool verifyFile(const QString &path, const QByteArray &signature, const QByteArray &publicKey) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return false;
  return verify(f.readAll(), signature, publicKey);
}

} // namespace UpdateSignature
