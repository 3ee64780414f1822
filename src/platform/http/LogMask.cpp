/*
 * Replaces secret values with "-" in copies of addresses, bodies and header maps before they are
 * logged. One test on the name, isSecretName, decides for query items, JSON keys and headers
 * alike, so a new secret word added there takes effect in all of them.
 */
#include "platform/http/LogMask.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace platform::http {

bool isSecretName(const QString &name) {
  // Most words match anywhere in the name, so "author" counts as secret through "auth". The word
  // otp must stand between separators or at an end: "sms_otp" matches, "hotpink" does not.
  static const QRegularExpression secret(
      QStringLiteral(R"re(pass|token|session|secret|cookie|auth|api[_\-]?key|credential)re"
                     R"re(|(^|[_.\-])otp($|[_.\-]))re"),
      QRegularExpression::CaseInsensitiveOption);
  return secret.match(name).hasMatch();
}

QString maskUrl(const QUrl &url) {
  QUrl copy = url;
  if (!copy.password().isEmpty())
    copy.setPassword(QStringLiteral("-"));
  if (copy.hasQuery()) {
    QUrlQuery query(copy);
    auto items = query.queryItems(QUrl::FullyEncoded);
    for (auto &item : items)
      if (isSecretName(item.first))
        item.second = QStringLiteral("-");
    query.setQueryItems(items);
    copy.setQuery(query);
  }
  return copy.toString(QUrl::FullyEncoded);
}

QString maskBody(const QString &body) {
  // "name": "value" or "name": token, for every secret name, at any depth.
  static const QRegularExpression pair(
      QStringLiteral(R"re("([^"\\]*)"\s*:\s*("(?:[^"\\]|\\.)*"|[^,{}\[\]\s"]+))re"));
  QString out;
  out.reserve(body.size());
  qsizetype last = 0;
  auto it = pair.globalMatch(body);
  while (it.hasNext()) {
    const auto m = it.next();
    if (!isSecretName(m.captured(1)))
      continue;
    // Copies the text since the last masked value unchanged, up to where this value starts. The
    // replacement has its own quotes, so {"token": 12, "id": 7} becomes {"token": "-", "id": 7}.
    out += body.mid(last, m.capturedStart(2) - last);
    out += QStringLiteral("\"-\"");
    last = m.capturedEnd(2);
  }
  out += body.mid(last);
  return out;
}

QMap<QString, QString> maskHeaders(const QMap<QString, QString> &headers) {
  QMap<QString, QString> out = headers;
  for (auto it = out.begin(); it != out.end(); ++it)
    if (isSecretName(it.key()))
      it.value() = QStringLiteral("-");
  return out;
}

QString headersText(const QMap<QString, QString> &headers) {
  QStringList parts;
  const auto masked = maskHeaders(headers);
  // QMap iterates by key, so the line is sorted by header name, not by sending order.
  for (auto it = masked.cbegin(); it != masked.cend(); ++it)
    parts << it.key() + QStringLiteral(" = ") + it.value();
  return QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
}

} // namespace platform::http
