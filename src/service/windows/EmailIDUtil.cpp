/*
 * Checks and reshapes e-mail addresses, tenant names and host names as plain text, without any
 * network access. The character tests and the tenant pattern at the top are the shared base: host
 * names and suggestions coming from the server pass through the same tenant name test as typed
 * text. Functions that build or filter a text answer with an empty string when the input doesn't
 * fit.
 */
#include "service/windows/EmailIDUtil.h"

#include "service/ServiceHosts.h"

#include <QRegularExpression>

namespace EmailIDUtil {

namespace {

// Compares code units instead of using QChar's letter tests, which would also accept accented and
// non-Latin letters.
bool isAsciiAlnum(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

bool isEmailCharacter(QChar c) {
  return isAsciiAlnum(c) || c == u'@' || c == u'.' || c == u'%' || c == u'+' || c == u'-' ||
         c == u'_';
}

bool isNameCharacter(QChar c) {
  return isAsciiAlnum(c) || c == u'_' || c == u'-';
}

QString trimSet(const QString &text, bool withTabs) {
  const auto isTrimmed = [withTabs](QChar c) { return c == u' ' || (withTabs && c == u'\t'); };
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isTrimmed(text.at(begin)))
    ++begin;
  while (end > begin && isTrimmed(text.at(end - 1)))
    --end;
  return text.mid(begin, end - begin);
}

const QRegularExpression &tenantPattern() {
  // The first alternative needs at least two characters, since its first and last are matched
  // separately; the second one admits a single letter or digit.
  static const QRegularExpression re(
      QStringLiteral("(^[a-zA-Z0-9]+[a-zA-Z0-9\\_\\-]*[a-zA-Z0-9]$)|(^[a-zA-Z0-9]+$)"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

} // namespace

QString trimBlanks(const QString &text) {
  return trimSet(text, false);
}
QString trimBlanksAndTabs(const QString &text) {
  return trimSet(text, true);
}

bool IsValidEmailIDFormat(const QString &text) {
  const QString t = trimBlanks(text);
  for (QChar c : t)
    if (!isEmailCharacter(c))
      return false;
  if (t.isEmpty())
    return false;
  const qsizetype at = t.indexOf(u'@');
  if (at < 0 || at != t.lastIndexOf(u'@'))
    return false;
  if (t.contains(QStringLiteral("..")))
    return false;
  const qsizetype dot = t.lastIndexOf(u'.');
  // Refuses a dot that comes before the "@" or right after it: in "a@.com" the "@" is at 1 and the
  // dot at 2.
  if (dot <= at + 1)
    return false;
  return dot <= t.size() - 3;
}

bool IsEmailIDEmpty(const QString &text) {
  return !trimBlanks(text).isEmpty();
}

bool isValidDomain(const QString &text) {
  if (text.isEmpty())
    return false;
  // The whole text, not a line of it: "$" would also match before a final
  // line break.
  const QRegularExpressionMatch m = tenantPattern().match(text);
  // For "acme" plus a line break the pattern can match, but it captures 4 of 5 characters, so the
  // length check refuses it.
  return m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == text.size();
}

// An empty text passes, as there is no character to object to; callers that need content must test
// for it separately.
bool isValidCharacters(const QString &text) {
  for (QChar c : text)
    if (!isNameCharacter(c))
      return false;
  return true;
}

QString formattedDomain(const QString &text) {
  if (text.isEmpty())
    return {};
  QString s = text;
  s.remove(QStringLiteral("https://"), Qt::CaseInsensitive);
  s.remove(QStringLiteral("http://"), Qt::CaseInsensitive);
  const qsizetype slash = s.indexOf(u'/');
  return slash < 0 ? s : s.left(slash);
}

QString suggestedTenantFromEmail(const QString &email) {
  const QStringList parts = email.split(u'@');
  if (parts.size() != 2)
    return {};
  const QString first = parts.at(0).split(u'.').value(0);
  QStringList labels = parts.at(1).split(u'.');
  labels.removeLast();
  return QStringLiteral("%1-%2").arg(first, labels.join(u'-'));
}

QString domainFromLoginId(const QString &id, const QString &productWebDomain) {
  const qsizetype at = id.indexOf(u'@');
  if (at < 0)
    return {};
  QString rest = id.mid(at + 1);
  const qsizetype dot = rest.lastIndexOf(u'.');
  if (dot < 0)
    return {};
  rest.truncate(dot);
  rest.replace(u'.', u'-');
  return rest + u'.' + productWebDomain;
}

QString acceptedServerDomain(const QString &host, const QString &tenantDomain) {
  const QString h = trimBlanksAndTabs(host).toLower();
  const QString tenant = trimBlanksAndTabs(tenantDomain).toLower();
  if (h.isEmpty() || tenant.isEmpty())
    return {};
  // A service that runs every tenant on one host (a local stand-in) answers
  // the configured host itself.
  if (h == tenant)
    return ServiceHosts::isValidHost(h) ? h : QString();
  // The leading dot forces a label boundary: under "example.com", "myexample.com" is refused.
  // "a.b.example.com" passes this test but leaves the label "a.b", which isValidDomain rejects for
  // its dot.
  const QString suffix = u'.' + tenant;
  if (!h.endsWith(suffix))
    return {};
  const QString label = h.left(h.size() - suffix.size());
  return isValidDomain(label) ? h : QString();
}

QStringList acceptedSuggestions(const QString &commaSeparated, int limit) {
  QStringList out;
  for (const QString &item : commaSeparated.split(u',')) {
    const QString name = item.trimmed();
    if (isValidDomain(name))
      out << name;
    // Stops reading the list once enough names are accepted; rejected names don't count towards
    // the limit.
    if (out.size() >= limit)
      break;
  }
  return out;
}

} // namespace EmailIDUtil
