#pragma once

#include <QMap>
#include <QString>
#include <QUrl>

namespace platform::http {

// Log-safe forms of what the network layer writes to logs: every password,
// token, session cookie, key and Authorization value becomes "-".
QString maskUrl(const QUrl &url);
QString maskBody(const QString &body);
QMap<QString, QString> maskHeaders(const QMap<QString, QString> &headers);
QString headersText(const QMap<QString, QString> &headers); // masked, one line

// True for a parameter or JSON key whose value must never reach a log.
bool isSecretName(const QString &name);

} // namespace platform::http
