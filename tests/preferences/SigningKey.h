#pragma once

// A test key pair of the update signature (Ed25519), made for this run.
#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <optional>

#include <openssl/evp.h>

struct SigningKey {
  EVP_PKEY *key = nullptr;
  SigningKey() {
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
  }
  ~SigningKey() { EVP_PKEY_free(key); }
  SigningKey(const SigningKey &) = delete;
  SigningKey &operator=(const SigningKey &) = delete;

  QByteArray publicKey() const {
    QByteArray pub(32, '\0');
    size_t len = 32;
    EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(pub.data()), &len);
    return pub;
  }
  QString publicKeyBase64() const { return QString::fromLatin1(publicKey().toBase64()); }
  // The raw 64-byte signature.
  QByteArray rawSignature(const QByteArray &data) const {
    QByteArray sig(64, '\0');
    size_t len = 64;
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    EVP_DigestSignInit(md, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(md, reinterpret_cast<unsigned char *>(sig.data()), &len,
                   reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
    EVP_MD_CTX_free(md);
    return sig;
  }
  // The detached signature file of an installer (UpdateSignature): what it
  // vouches for, then the signature of those lines.
  QByteArray sign(const QByteArray &installer, const QString &version,
                  std::optional<qint64> size = std::nullopt) const {
    const QByteArray text =
        "Korvel update\nversion: " + version.toLatin1() +
        "\nsize: " + QByteArray::number(size.value_or(installer.size())) +
        "\nsha256: " + QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex() +
        "\n";
    return text + "signature: " + rawSignature(text).toBase64() + "\n";
  }
};
