#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Ed25519 signatures of installers, checked with OpenSSL. An installer at
// <url> is signed by the detached file <url>.sig, which holds the Base64
// text of the 64-byte signature.
namespace UpdateSignature {

// The 32-byte public key from its Base64 text; nothing when it is not one.
std::optional<QByteArray> decodePublicKey(const QString &base64);
// The 64-byte signature from the .sig file's text; nothing when it is not one.
std::optional<QByteArray> decodeSignature(const QByteArray &sigFile);

bool verify(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey);
// Reads the file and verifies it; false when it cannot be read.
bool verifyFile(const QString &path, const QByteArray &signature, const QByteArray &publicKey);

} // namespace UpdateSignature
