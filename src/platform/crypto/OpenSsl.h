#pragma once

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace platform::openssl {

// The OpenSSL functions the program calls, from libcrypto and libssl loaded
// the first time one is needed rather than when the program starts (the
// tray never needs them before it encrypts, verifies or goes online). Each
// member has the function's own name and type. A function the program
// starts calling is added here.
struct Functions {
  decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new;
  decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free;
  decltype(&::EVP_CipherInit_ex) EVP_CipherInit_ex;
  decltype(&::EVP_CipherUpdate) EVP_CipherUpdate;
  decltype(&::EVP_CipherFinal_ex) EVP_CipherFinal_ex;
  decltype(&::EVP_aes_256_cbc) EVP_aes_256_cbc;
  decltype(&::EVP_PKEY_new_raw_public_key) EVP_PKEY_new_raw_public_key;
  decltype(&::EVP_PKEY_free) EVP_PKEY_free;
  decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new;
  decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free;
  decltype(&::EVP_DigestVerifyInit) EVP_DigestVerifyInit;
  decltype(&::EVP_DigestVerify) EVP_DigestVerify;
  decltype(&::BIO_new_mem_buf) BIO_new_mem_buf;
  decltype(&::BIO_free) BIO_free;
  decltype(&::PEM_read_bio_X509) PEM_read_bio_X509;
  decltype(&::X509_free) X509_free;
  decltype(&::X509_STORE_add_cert) X509_STORE_add_cert;
  decltype(&::ERR_clear_error) ERR_clear_error;
  decltype(&::SSL_CTX_get_cert_store) SSL_CTX_get_cert_store;
};

// Every function resolved, or null (with a log line, once) when the
// libraries or one of the functions cannot be loaded.
const Functions *functions();

} // namespace platform::openssl
