#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Base64 (RFC 4648 alphabet, "=" padding, no line breaks) with a lenient
// decoder: characters outside the alphabet decode as zero bits; only a length
// that is not a multiple of 4 is refused.
namespace Base64 {

QString encode(const QByteArray &data);
QString encode_length(const char *bytes, qsizetype count);

std::optional<QByteArray> decode(const QString &text);
std::optional<QByteArray> decode_length(const char *characters, qsizetype count);
// Decoded bytes read as UTF-8; nullopt for non-ASCII input or invalid UTF-8.
std::optional<QString> decodeString(const QString &text);

// Base64 of a file in the user's documents folder.
std::optional<QString> encodeWithFileName(const QString &fileName);

} // namespace Base64
