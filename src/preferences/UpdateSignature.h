#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Ed25519 signatures of installers, checked with OpenSSL. An installer at
// <url> is vouched for by the detached file <url>.sig, a short text that
// names the version, size and SHA-256 digest of the installer, then the
// Base64 text of the 64-byte signature of every line before it:
//
//   Korvel update
//   version: 9.0.0
//   size: 3000000
//   sha256: <64 hexadecimal digits>
//   signature: <Base64>
//
// So a signature vouches for one version: an older signed installer offered
// as a newer version is refused.
namespace UpdateSignature {

inline constexpr qint64 kMaxSignatureFileBytes = 4096;
inline constexpr qint64 kMaxInstallerBytes = qint64(1) << 30;

struct SignedUpdate {
  QString version;
  qint64 size = 0;
  QByteArray sha256;     // 32 bytes
  QByteArray signedText; // the lines the signature covers
  QByteArray signature;  // 64 bytes
};

// The 32-byte public key from its Base64 text; nothing when it is not one.
std::optional<QByteArray> decodePublicKey(const QString &base64);
// The 64-byte signature from its Base64 text; nothing when it is not one.
std::optional<QByteArray> decodeSignature(const QByteArray &base64);

// The parts of a signature file; nothing (and why, in error) when it is not
// one: wrong first line, a field missing, repeated or malformed, a size
// outside 1 .. kMaxInstallerBytes, or anything after the signature.
std::optional<SignedUpdate> parseSignatureFile(const QByteArray &text, QString *error = nullptr);
// Whether the signature covers the file's text under the key.
bool verifyStatement(const SignedUpdate &update, const QByteArray &publicKey);
// Whether the file has the signed size and digest, read in pieces (never
// whole in memory); false when it cannot be read.
bool fileMatches(const QString &path, const SignedUpdate &update);

bool verify(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey);

} // namespace UpdateSignature
