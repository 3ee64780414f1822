#pragma once

#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QString>

namespace platform::http {

// Name of the user default holding an extra CA file (PEM) trusted in addition
// to the system store. When unset, the environment's KORVEL_CA_FILE answers.
inline constexpr const char *kCaFileSettingKey = "ServiceExtraCAFile";

QString extraCaFile();

// The TLS configuration of every request: the system CA store plus the extra
// CA file, full peer verification. Nothing ever relaxes it.
QSslConfiguration sslConfiguration();

// Applies sslConfiguration() and the no-cache policy to a request.
void prepareRequest(QNetworkRequest &request);

} // namespace platform::http
