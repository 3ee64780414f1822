#pragma once

#include <QString>
#include <QUrl>

// Host names of the hosted service and the URLs built on them. Every host
// that comes from the user, an e-mail address or a server answer passes
// through here: only DNS labels (letters, digits, inner hyphens) or an IPv4
// address, optionally followed by ":port", are accepted.
namespace ServiceHosts {

bool isValidHost(const QString &hostAndPort);

// "https://" + host + pathAndQuery as a URL; invalid when the host is not
// valid or pathAndQuery does not start with "/".
QUrl httpsUrl(const QString &hostAndPort, const QString &pathAndQuery);

// The per-tenant host of an e-mail address: the labels of its domain part
// without the last one, joined with "-", then "." and the tenant domain.
// Empty when the address does not split into exactly two parts at "@" or a
// label is not a valid DNS label.
QString tenantHostForEmail(const QString &email, const QString &tenantDomain);

} // namespace ServiceHosts
