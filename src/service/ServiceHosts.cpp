/*
 * Checks host text against a strict pattern and builds https URLs from hosts that pass.
 * isValidHost takes off a port, then accepts either an IPv4 address or dot-separated labels.
 * httpsUrl calls it before building anything, while tenantHostForEmail calls it last, on the name
 * it has assembled. Refused input comes back as false, an empty QUrl or an empty QString, so
 * callers must test the result before using it.
 */
#include "service/ServiceHosts.h"

#include <QRegularExpression>
#include <QStringList>

#include <arpa/inet.h>

namespace ServiceHosts {
namespace {

bool isLabel(const QString &label) {
  // One label is 1 to 63 characters: a first, up to 61 inner ones and a last. "a" and "a-b" match;
  // "-a", "a-" and the empty label of "a..b" do not.
  static const QRegularExpression re(
      QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
  return re.match(label).hasMatch();
}

bool isHostName(const QString &host) {
  if (host.isEmpty() || host.size() > 253)
    return false;
  const QStringList labels = host.split('.');
  for (const QString &l : labels)
    if (!isLabel(l))
      return false;
  return true;
}

} // namespace

bool isValidHost(const QString &hostAndPort) {
  QString host = hostAndPort;
  // "example.com:8443" splits into the host and 8443. "example.com:" is refused, because an empty
  // text does not convert to a number.
  const qsizetype colon = host.lastIndexOf(':');
  if (colon >= 0) {
    bool ok = false;
    const int port = host.mid(colon + 1).toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
      return false;
    host = host.left(colon);
  }
  in_addr address{};
  if (::inet_pton(AF_INET, host.toLatin1().constData(), &address) == 1)
    return true;
  return isHostName(host);
}

QUrl httpsUrl(const QString &hostAndPort, const QString &pathAndQuery) {
  if (!isValidHost(hostAndPort) || !pathAndQuery.startsWith('/'))
    return {};
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  const qsizetype colon = hostAndPort.lastIndexOf(':');
  if (colon >= 0) {
    url.setHost(hostAndPort.left(colon));
    url.setPort(hostAndPort.mid(colon + 1).toInt());
  } else {
    url.setHost(hostAndPort);
  }
  const qsizetype q = pathAndQuery.indexOf('?');
  url.setPath(q < 0 ? pathAndQuery : pathAndQuery.left(q), QUrl::TolerantMode);
  if (q >= 0)
    url.setQuery(pathAndQuery.mid(q + 1), QUrl::TolerantMode);
  return url.isValid() ? url : QUrl();
}

QString tenantHostForEmail(const QString &email, const QString &tenantDomain) {
  const QStringList parts = email.split('@');
  if (parts.size() != 2)
    return {};
  QStringList labels = parts[1].split('.');
  // split returns at least one element even for an empty domain, so there is one to remove.
  // "mail.example.com" becomes "mail-example" before the tenant domain is added.
  labels.removeLast();
  for (const QString &l : labels)
    if (!isLabel(l))
      return {};
  const QString host = labels.join('-') + '.' + tenantDomain;
  // A domain of one label leaves ".tenant": not a host name.
  return isValidHost(host) ? host : QString();
}

} // namespace ServiceHosts
