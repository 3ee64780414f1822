#include "ui/LogRedaction.h"

#include <QRegularExpression>

namespace LogRedaction {

namespace {

// A key names a secret when it contains one of these words, whatever
// surrounds it ("password", "newPassword", "access_token", "X-Auth-Token",
// "X-Api-Key"), or has "otp" or "auth" as a part of its own ("otp",
// "otp_code", "x-auth"; not "hotplug" or "author").
const QString kSecretKey = QStringLiteral(
    R"re([A-Za-z0-9_.\-]*(?:pass(?:wd|word)?|pwd|token|secret|authori[sz]ation|cookie)re"
    R"re(|session_?id|api[_\-]?key|credential)[A-Za-z0-9_.\-]*)re"
    R"re(|(?:[A-Za-z0-9_.\-]*[_.\-])?(?:otp|auth)(?:[_.\-][A-Za-z0-9_.\-]*)?)re");

bool isSecretKey(const QString &key) {
  static const QRegularExpression re(QRegularExpression::anchoredPattern(kSecretKey),
                                     QRegularExpression::CaseInsensitiveOption);
  return re.match(key).hasMatch();
}

// A JSON key as written: characters, or \uXXXX escapes of them.
const QString kJsonKey = QStringLiteral(R"re((?:[^"'\\\s:]|\\u[0-9A-Fa-f]{4})+)re");

const QRegularExpression &jsonString() {
  // "key" : "value"  (the value may hold escaped quotes)
  static const QRegularExpression re(
      QStringLiteral(R"re((["'])(%1)\1(\s*:\s*)"((?:[^"\\]|\\.)*)")re").arg(kJsonKey));
  return re;
}

const QRegularExpression &jsonOther() {
  // "key" : 12345 (numbers, bare words)
  static const QRegularExpression re(
      QStringLiteral(R"re((["'])(%1)\1(\s*:\s*)([^\s",}\]"][^,}\]\s]*))re").arg(kJsonKey));
  return re;
}

const QRegularExpression &escapedJson() {
  // JSON inside a JSON string: \"key\":\"value\" (or \\\"key\\\" one level
  // deeper); the value ends at the next quote escaped the same way.
  static const QRegularExpression re(
      QStringLiteral(R"re((\\+)"(%1)\1"(\s*:\s*)(?:\1"(.*?)\1"|([^\s",}\]\\]+)))re").arg(kJsonKey));
  return re;
}

const QRegularExpression &headerLine() {
  // Authorization: Basic abc / Cookie: a=1; b=2 / X-Api-Key: k -> the rest of the line
  static const QRegularExpression re(
      QStringLiteral(R"re((\b(?:Proxy-)?Authorization|\bSet-Cookie|\bCookie|\bX-Api-Key)re"
                     R"re(|\bX-Auth(?:-[A-Za-z]+)*|\bX-[A-Za-z\-]*Token)(\s*:\s*)([^\r\n]*))re"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

const QRegularExpression &keyValue() {
  // key=value, key = "value", key: value (query strings, form bodies, text)
  static const QRegularExpression re(
      QStringLiteral(R"re((?<![A-Za-z0-9_.\-])(%1)(\s*[=:]\s*)("[^"]*"|'[^']*'|[^\s&;,"'}\]]+))re")
          .arg(kSecretKey),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

const QRegularExpression &urlPassword() {
  static const QRegularExpression re(
      QStringLiteral(R"re(([A-Za-z][A-Za-z0-9+.\-]*://[^\s/:@]+:)[^\s/@]+@)re"));
  return re;
}

const QRegularExpression &emailAddress() {
  // local@domain.tld, or with the "@" percent-encoded (form bodies, queries):
  // the local part goes, the domain stays.
  static const QRegularExpression re(
      QStringLiteral(R"rx((?<![A-Za-z0-9._%+\-])[A-Za-z0-9._%+\-]+(@|%40))rx"
                     R"rx(((?:[A-Za-z0-9](?:[A-Za-z0-9\-]*[A-Za-z0-9])?\.)+[A-Za-z]{2,63})\b)rx"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

QString quotedMask(const QString &original) {
  if (original.size() >= 2 && (original.front() == '"' || original.front() == '\''))
    return original.front() + kMask + original.back();
  return kMask;
}

template <typename Fn>
QString replaceAll(const QString &text, const QRegularExpression &re, Fn fn) {
  QString out;
  qsizetype last = 0;
  auto it = re.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += QStringView(text).mid(last, m.capturedStart() - last);
    out += fn(m);
    last = m.capturedEnd();
  }
  out += QStringView(text).mid(last);
  return out;
}

// The key with its \uXXXX escapes decoded ("pass\u0077ord" is "password").
QString decodedKey(const QString &key) {
  if (!key.contains(QLatin1String("\\u")))
    return key;
  static const QRegularExpression escape(QStringLiteral(R"re(\\u([0-9A-Fa-f]{4}))re"));
  return replaceAll(key, escape, [](const QRegularExpressionMatch &m) {
    return QString(QChar(char16_t(m.captured(1).toUShort(nullptr, 16))));
  });
}

} // namespace

QString redact(const QString &text) {
  QString s = replaceAll(text, jsonString(), [](const QRegularExpressionMatch &m) {
    if (!isSecretKey(decodedKey(m.captured(2))))
      return m.captured(0);
    return m.captured(1) + m.captured(2) + m.captured(1) + m.captured(3) + '"' + kMask + '"';
  });
  s = replaceAll(s, jsonOther(), [](const QRegularExpressionMatch &m) {
    if (!isSecretKey(decodedKey(m.captured(2))))
      return m.captured(0);
    return m.captured(1) + m.captured(2) + m.captured(1) + m.captured(3) + kMask;
  });
  s = replaceAll(s, escapedJson(), [](const QRegularExpressionMatch &m) {
    if (!isSecretKey(decodedKey(m.captured(2))))
      return m.captured(0);
    const QString q = m.captured(1) + '"';
    const QString value = m.hasCaptured(4) ? q + kMask + q : kMask;
    return q + m.captured(2) + q + m.captured(3) + value;
  });
  s = replaceAll(s, headerLine(), [](const QRegularExpressionMatch &m) {
    return m.captured(1) + m.captured(2) + kMask;
  });
  s = replaceAll(s, keyValue(), [](const QRegularExpressionMatch &m) {
    if (m.captured(3) == kMask || m.captured(3) == '"' + kMask + '"')
      return m.captured(0); // already masked by an earlier rule
    return m.captured(1) + m.captured(2) + quotedMask(m.captured(3));
  });
  s = replaceAll(s, urlPassword(),
                 [](const QRegularExpressionMatch &m) { return m.captured(1) + kMask + '@'; });
  s = replaceAll(s, emailAddress(), [](const QRegularExpressionMatch &m) {
    return kMask + m.captured(1) + m.captured(2);
  });
  return s;
}

} // namespace LogRedaction
