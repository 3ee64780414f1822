#include "ui/LogRedaction.h"

#include <QRegularExpression>

namespace LogRedaction {

namespace {

// A key names a secret when it contains one of these words, whatever
// surrounds it ("password", "newPassword", "access_token", "X-Auth-Token").
const QString kSecretKey =
    QStringLiteral(R"re([A-Za-z0-9_.\-]*(?:pass(?:wd|word)?|pwd|token|secret|authori[sz]ation)re"
                   R"re(|cookie|session_?id|api_?key|credential)[A-Za-z0-9_.\-]*)re");

const QRegularExpression &jsonString() {
  // "key" : "value"  (the value may hold escaped quotes)
  static const QRegularExpression re(
      QStringLiteral(R"re((["'])(%1)\1(\s*:\s*)"((?:[^"\\]|\\.)*)")re").arg(kSecretKey),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

const QRegularExpression &jsonOther() {
  // "key" : 12345 (numbers, bare words)
  static const QRegularExpression re(
      QStringLiteral(R"re((["'])(%1)\1(\s*:\s*)([^\s",}\]"][^,}\]\s]*))re").arg(kSecretKey),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

const QRegularExpression &headerLine() {
  // Authorization: Basic abc / Cookie: a=1; b=2  -> the rest of the line
  static const QRegularExpression re(
      QStringLiteral(
          R"re((\b(?:Proxy-)?Authorization|\bSet-Cookie|\bCookie)(\s*:\s*)([^\r\n]*))re"),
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

} // namespace

QString redact(const QString &text) {
  QString s = replaceAll(text, jsonString(), [](const QRegularExpressionMatch &m) {
    return m.captured(1) + m.captured(2) + m.captured(1) + m.captured(3) + '"' + kMask + '"';
  });
  s = replaceAll(s, jsonOther(), [](const QRegularExpressionMatch &m) {
    return m.captured(1) + m.captured(2) + m.captured(1) + m.captured(3) + kMask;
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
  return s;
}

} // namespace LogRedaction
