#pragma once

#include <QString>

// Masks secrets in a text before it is logged: the values of passwords,
// tokens, secrets, session ids, Authorization and Cookie wherever they
// appear: JSON fields ("password": "x"), query strings and key=value pairs
// (token=x), header lines (Authorization: Bearer x), "key: value" text and
// the password of a URL (https://user:x@host). Each value becomes "***".
// E-mail addresses keep their domain and lose their local part
// (***@example.com), also with the "@" percent-encoded.
namespace LogRedaction {

QString redact(const QString &text);

inline const QString kMask = QStringLiteral("***");

} // namespace LogRedaction
