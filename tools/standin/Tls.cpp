/*
 * Creates and reuses the certificates for a local HTTPS server: a self-signed CA and a server
 * certificate signed by it. ensureTlsFiles() reads the PEM files back, checks the CA pair first
 * and the server pair second, and builds anew whichever does not hold up. The order matters
 * because the server certificate is judged by the CA key in use. makeCert() builds both kinds, and
 * writePem() stores certificates and keys alike.
 */
#include "Tls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace standin {

namespace {

// Turns an OpenSSL free function into a stateless deleter type, so the smart pointers below
// release their object on every early return.
template <auto Fn> struct Deleter {
  template <typename T> void operator()(T *p) const { Fn(p); }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;

// A new P-256 key, or null when OpenSSL cannot generate one.
PKeyPtr newKey() {
  return PKeyPtr(EVP_EC_gen("P-256"));
}

bool addExt(X509 *cert, X509 *issuer, int nid, const char *value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context names both certificates because some values are computed from them: "hash" from
  // the subject's public key, "keyid:always" from the issuer's key identifier.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext)
    return false;
  // X509_add_ext stores a copy, so the extension made here must be freed whether or not adding it
  // worked. Position -1 appends it.
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// Builds and signs one certificate. A null issuer makes it self-signed, with its own subject as
// issuer and `key` as the signing key. Returns null when an extension or the signature fails.
X509Ptr makeCert(EVP_PKEY *key, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey,
                 long days, bool isCa) {
  X509Ptr cert(X509_new());
  if (!cert)
    return nullptr;
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // Clearing the top bit keeps the serial a positive number of at most 16 bytes. A random serial
  // also keeps a regenerated certificate from sharing its issuer and serial with the one before
  // it.
  serial[0] &= 0x7f;
  BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Backdated by an hour, so a client whose clock is slightly behind does not see a certificate
  // from the future.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  // Offset in seconds from now: 365 days give 31,536,000 and 3650 days give 315,360,000, which
  // still fits a 32-bit long.
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  // Points into the certificate itself, so the entries added below change its subject directly and
  // nothing needs freeing.
  X509_NAME *name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char *>("Korvel stand-in"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
  X509 *signer = issuer ? issuer : cert.get();
  // Must come after the subject is filled in: for a self-signed certificate the signer is this
  // very certificate.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  bool ok = true;
  if (isCa) {
    // A path length of 0 lets this CA sign server certificates but no further CAs.
    ok = ok && addExt(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    ok = ok && addExt(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    ok = ok && addExt(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    ok = ok && addExt(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    ok = ok && addExt(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    ok =
        ok && addExt(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
  }
  // Needs the public key set above. The CA must carry this identifier, because the server
  // certificate's authority key identifier is taken from it.
  ok = ok && addExt(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (!isCa)
    ok = ok && addExt(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  // Signing comes last because the signature covers all the fields and extensions set before it.
  if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0)
    return nullptr;
  return cert;
}

// Opens `path` for writing and lets `write` fill it; the callback returns 1 on success, as the
// PEM_write functions do.
bool writePem(const QString &path, bool secret, const std::function<int(FILE *)> &write) {
  const QByteArray p = QFile::encodeName(path);
  FILE *f = std::fopen(p.constData(), "wb");
  if (!f)
    return false;
  // Narrowed to the owner while the file is still empty, before the key goes in.
  if (secret)
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const bool ok = write(f) == 1;
  // fclose stands first so the file is closed even after a failed write. Its result counts too,
  // since buffered data may reach the disk only now.
  return std::fclose(f) == 0 && ok;
}

// Null for a missing file and for one that is not a PEM certificate; ensureTlsFiles() replaces the
// file in both cases.
X509Ptr readCert(const QString &path) {
  const QByteArray p = QFile::encodeName(path);
  FILE *f = std::fopen(p.constData(), "rb");
  if (!f)
    return nullptr;
  X509Ptr c(PEM_read_X509(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  return c;
}

PKeyPtr readKey(const QString &path) {
  const QByteArray p = QFile::encodeName(path);
  FILE *f = std::fopen(p.constData(), "rb");
  if (!f)
    return nullptr;
  PKeyPtr k(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  return k;
}

// Still valid a day from now.
bool fresh(X509 *cert) {
  return cert && X509_cmp_time(X509_get0_notAfter(cert), nullptr) > 0 &&
         X509_cmp_timeframe(nullptr, X509_get0_notBefore(cert), X509_get0_notAfter(cert)) == 0;
}

} // namespace

bool ensureTlsFiles(const QString &dir, TlsFiles *files, QString *error) {
  if (!QDir().mkpath(dir)) {
    *error = QStringLiteral("cannot create %1").arg(dir);
    return false;
  }
  QFile::setPermissions(dir,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString caPath = dir + "/ca.pem";
  const QString caKeyPath = dir + "/ca-key.pem";
  files->caCert = caPath;
  files->serverCert = dir + "/server.pem";
  files->serverKey = dir + "/server-key.pem";

  X509Ptr ca = readCert(caPath);
  PKeyPtr caKey = readKey(caKeyPath);
  bool newCa = false;
  // Certificate and key are kept or replaced as a pair. The checks run left to right, so
  // X509_check_private_key sees neither pointer null.
  if (!fresh(ca.get()) || !caKey || X509_check_private_key(ca.get(), caKey.get()) != 1) {
    caKey = newKey();
    if (!caKey) {
      *error = QStringLiteral("cannot generate the CA key");
      return false;
    }
    // Ten years against one for the server certificate, so the server's can be renewed many times
    // under a CA that clients already trust.
    ca = makeCert(caKey.get(), "Korvel stand-in test CA", nullptr, nullptr, 3650, true);
    if (!ca ||
        !writePem(caKeyPath, true,
                  [&](FILE *f) {
                    return PEM_write_PrivateKey(f, caKey.get(), nullptr, nullptr, 0, nullptr,
                                                nullptr);
                  }) ||
        !writePem(caPath, false, [&](FILE *f) { return PEM_write_X509(f, ca.get()); })) {
      *error = QStringLiteral("cannot write the CA to %1").arg(dir);
      return false;
    }
    // A new CA makes the existing server certificate useless, so this forces a new one below.
    // Clients must then load the new ca.pem.
    newCa = true;
  }

  X509Ptr server = readCert(files->serverCert);
  PKeyPtr serverKey = readKey(files->serverKey);
  // The pair must match and the certificate must carry a signature by the CA key now in use, so a
  // server.pem left from another CA is replaced.
  const bool serverOk = !newCa && fresh(server.get()) && serverKey &&
                        X509_check_private_key(server.get(), serverKey.get()) == 1 &&
                        X509_verify(server.get(), caKey.get()) == 1;
  if (!serverOk) {
    serverKey = newKey();
    if (!serverKey) {
      *error = QStringLiteral("cannot generate the server key");
      return false;
    }
    server = makeCert(serverKey.get(), "localhost", ca.get(), caKey.get(), 365, false);
    if (!server ||
        !writePem(files->serverKey, true,
                  [&](FILE *f) {
                    return PEM_write_PrivateKey(f, serverKey.get(), nullptr, nullptr, 0, nullptr,
                                                nullptr);
                  }) ||
        !writePem(files->serverCert, false,
                  [&](FILE *f) { return PEM_write_X509(f, server.get()); })) {
      *error = QStringLiteral("cannot write the server certificate to %1").arg(dir);
      return false;
    }
  }
  return true;
}

} // namespace standin
