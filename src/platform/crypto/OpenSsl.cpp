/*
 * Loads OpenSSL 3 with dlopen on the first call of functions() and fills a table of function
 * pointers by symbol name. The table is complete or not there at all, so callers test one pointer
 * instead of each member. The libraries are not closed again, since the pointers lead into them.
 */
#include "platform/crypto/OpenSsl.h"

#include <QtGlobal>

#include <dlfcn.h>

#include <memory>

namespace platform::openssl {

namespace {

template <typename F> bool resolveInto(void *library, const char *name, F &into) {
  into = reinterpret_cast<F>(dlsym(library, name));
  if (!into)
    qWarning("OpenSSL has no function %s.", name);
  return into != nullptr;
}

std::unique_ptr<Functions> load() {
  // libssl brings libcrypto; both come from the one installed OpenSSL 3.
  void *ssl = dlopen("libssl.so.3", RTLD_NOW | RTLD_LOCAL);
  // Not tried when libssl failed, so that dlerror() below still tells of the first failure.
  void *crypto = ssl ? dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!ssl || !crypto) {
    qWarning("Encryption is not available: cannot load OpenSSL (%s).", dlerror());
    return nullptr;
  }
  auto f = std::make_unique<Functions>();
  bool ok = true;
// The call stands left of &&, so it runs even after an earlier miss and each missing function gets
// its own log line.
#define KORVEL_OPENSSL(library, name) ok = resolveInto(library, #name, f->name) && ok
  KORVEL_OPENSSL(crypto, EVP_CIPHER_CTX_new);
  KORVEL_OPENSSL(crypto, EVP_CIPHER_CTX_free);
  KORVEL_OPENSSL(crypto, EVP_CipherInit_ex);
  KORVEL_OPENSSL(crypto, EVP_CipherUpdate);
  KORVEL_OPENSSL(crypto, EVP_CipherFinal_ex);
  KORVEL_OPENSSL(crypto, EVP_aes_256_cbc);
  KORVEL_OPENSSL(crypto, EVP_PKEY_new_raw_public_key);
  KORVEL_OPENSSL(crypto, EVP_PKEY_free);
  KORVEL_OPENSSL(crypto, EVP_MD_CTX_new);
  KORVEL_OPENSSL(crypto, EVP_MD_CTX_free);
  KORVEL_OPENSSL(crypto, EVP_DigestVerifyInit);
  KORVEL_OPENSSL(crypto, EVP_DigestVerify);
  KORVEL_OPENSSL(crypto, BIO_new_mem_buf);
  KORVEL_OPENSSL(crypto, BIO_free);
  KORVEL_OPENSSL(crypto, PEM_read_bio_X509);
  KORVEL_OPENSSL(crypto, X509_free);
  KORVEL_OPENSSL(crypto, X509_STORE_add_cert);
  KORVEL_OPENSSL(crypto, ERR_clear_error);
  KORVEL_OPENSSL(ssl, SSL_CTX_get_cert_store);
#undef KORVEL_OPENSSL
  return ok ? std::move(f) : nullptr;
}

} // namespace

const Functions *functions() {
  // The static is initialised once, even with several threads calling; a failed load stays null
  // and is not tried again.
  static const std::unique_ptr<Functions> loaded = load();
  return loaded.get();
}

} // namespace platform::openssl
